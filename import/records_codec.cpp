#include "records_codec.hpp"

#include "imported_model.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace kwo_import {

namespace {

constexpr std::uint32_t kRecordsMark = 0x52'4F'57'4B; // "KWOR"

[[noreturn]] void broken() {
    throw ImportFailure("the reader's records came back broken");
}

// The bytes of the records: plain values and counted runs of them.
class Writer {
  public:
    void reserve(std::size_t n) { bytes_.reserve(n); }
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <typename T>
    void run(const std::vector<T>& values) {
        value(static_cast<std::uint64_t>(values.size()));
        if (!values.empty()) {
            bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
        }
    }
    void text(const std::string& s) {
        value(static_cast<std::uint64_t>(s.size()));
        bytes_ += s;
    }
    std::string take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    template <typename T>
    T value() {
        T v;
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }
    template <typename T>
    void run(std::vector<T>& values) {
        const std::uint64_t n = count(sizeof(T));
        values.resize(n);
        if (n > 0) {
            std::memcpy(values.data(), take(n * sizeof(T)), n * sizeof(T));
        }
    }
    void text(std::string& s) {
        const std::uint64_t n = count(1);
        s.assign(take(n), n);
    }
    // A count of items of `size` bytes each, checked against what is left.
    std::uint64_t count(std::size_t size) {
        const auto n = value<std::uint64_t>();
        if (n > (bytes_.size() - at_) / size) {
            broken();
        }
        return n;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

  private:
    const char* take(std::size_t n) {
        if (n > bytes_.size() - at_) {
            broken();
        }
        const char* here = bytes_.data() + at_;
        at_ += n;
        return here;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Sized first: the records of a large model are hundreds of megabytes.
std::size_t encodedSize(const SourceRecords& records) {
    std::size_t size = 4 + 4 + 4 + 8 + 8; // the mark, the up axis and the two counts
    for (const SourceMesh& mesh : records.meshes) {
        size += 8 + mesh.name.size() + 8 + 4 * mesh.vertices.size() + 8 +
                4 * mesh.triangles.size() + 16;
    }
    for (const SourceInstance& instance : records.instances) {
        size += 4 + sizeof(Placement) + 8 + instance.name.size();
    }
    return size;
}

} // namespace

std::string encodeRecords(const SourceRecords& records) {
    Writer out;
    out.reserve(encodedSize(records));
    out.value(kRecordsMark);
    out.value(static_cast<std::int32_t>(records.recordedUp ? records.recordedUp->axis : -1));
    out.value(static_cast<std::int32_t>(records.recordedUp ? records.recordedUp->sign : 1));
    out.value(static_cast<std::uint64_t>(records.meshes.size()));
    for (const SourceMesh& mesh : records.meshes) {
        out.text(mesh.name);
        out.run(mesh.vertices);
        out.run(mesh.triangles);
        out.value(mesh.triangleCount);
        out.value(mesh.pointsAndLines);
    }
    out.value(static_cast<std::uint64_t>(records.instances.size()));
    for (const SourceInstance& instance : records.instances) {
        out.value(instance.mesh);
        out.value(instance.placement);
        out.text(instance.name);
    }
    return out.take();
}

SourceRecords decodeRecords(std::string_view bytes) {
    Reader in(bytes);
    if (in.value<std::uint32_t>() != kRecordsMark) {
        broken();
    }
    SourceRecords records;
    const auto axis = in.value<std::int32_t>();
    const auto sign = in.value<std::int32_t>();
    if (axis > 2) {
        broken();
    }
    if (axis >= 0) {
        records.recordedUp = recordedAxis(axis, sign);
    }
    // Each mesh and instance takes at least its counts' bytes.
    records.meshes.resize(in.count(3 * sizeof(std::uint64_t)));
    for (SourceMesh& mesh : records.meshes) {
        in.text(mesh.name);
        in.run(mesh.vertices);
        in.run(mesh.triangles);
        mesh.triangleCount = in.value<long long>();
        mesh.pointsAndLines = in.value<long long>();
    }
    records.instances.resize(in.count(sizeof(Placement)));
    for (SourceInstance& instance : records.instances) {
        instance.mesh = in.value<std::uint32_t>();
        instance.placement = in.value<Placement>();
        in.text(instance.name);
        if (instance.mesh >= records.meshes.size()) {
            broken();
        }
    }
    if (!in.atEnd()) {
        broken();
    }
    return records;
}

} // namespace kwo_import
