#include "records_codec.hpp"

#include "imported_model.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace kwo_import {

namespace {

constexpr std::uint32_t kRecordsMark = 0x52'4F'57'4B; // "KWOR"
// assimp's names hold at most 1 024 bytes.
constexpr std::size_t kMostName = 4096;
// A face count of assimp's is 32 bits; the conversion numbers vertices in 32
// bits with one number kept for "unused".
constexpr long long kMostCount = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMostVertices = std::numeric_limits<std::uint32_t>::max() - 1;

[[noreturn]] void broken(const char* why) {
    throw ImportFailure(std::string("the reader's records came back broken: ") + why);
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
        const std::string_view kept = std::string_view(s).substr(0, kMostName);
        value(static_cast<std::uint64_t>(kept.size()));
        bytes_ += kept;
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
        if (n > kMostName) {
            broken("a name is longer than any reader's");
        }
        s.assign(take(n), n);
    }
    // A count of items of at least `size` bytes each, checked against what is left.
    std::uint64_t count(std::size_t size) {
        const auto n = value<std::uint64_t>();
        if (n > (bytes_.size() - at_) / size) {
            broken("a count states more than the bytes that follow it hold");
        }
        return n;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

  private:
    const char* take(std::size_t n) {
        if (n > bytes_.size() - at_) {
            broken("they end early");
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

namespace {

// Three floats a vertex, three corners a triangle, counts as a reader makes them.
void requireWholeMesh(const SourceMesh& mesh) {
    if (mesh.vertices.size() % 3 != 0 || mesh.triangles.size() % 3 != 0) {
        broken("a mesh holds a part of a vertex or of a triangle");
    }
    if (mesh.vertexCount() > kMostVertices) {
        broken("a mesh holds more vertices than a face can name");
    }
    if (mesh.triangleCount < 0 || mesh.triangleCount > kMostCount || mesh.pointsAndLines < 0 ||
        mesh.pointsAndLines > kMostCount) {
        broken("a mesh's count of its faces is out of range");
    }
}

// What each mesh and each instance takes at the least: its counts.
constexpr std::size_t kLeastMesh = 5 * sizeof(std::uint64_t);
constexpr std::size_t kLeastInstance = 4 + sizeof(Placement) + sizeof(std::uint64_t);

} // namespace

SourceRecords decodeRecords(std::string_view bytes) {
    Reader in(bytes);
    if (in.value<std::uint32_t>() != kRecordsMark) {
        broken("they start with another mark");
    }
    SourceRecords records;
    const auto axis = in.value<std::int32_t>();
    const auto sign = in.value<std::int32_t>();
    if (axis < -1 || axis > 2 || (axis >= 0 && sign != 1 && sign != -1)) {
        broken("the up axis is none");
    }
    if (axis >= 0) {
        records.recordedUp = recordedAxis(axis, sign);
    }
    records.meshes.resize(in.count(kLeastMesh));
    for (SourceMesh& mesh : records.meshes) {
        in.text(mesh.name);
        in.run(mesh.vertices);
        in.run(mesh.triangles);
        mesh.triangleCount = in.value<long long>();
        mesh.pointsAndLines = in.value<long long>();
        requireWholeMesh(mesh);
    }
    records.instances.resize(in.count(kLeastInstance));
    for (SourceInstance& instance : records.instances) {
        instance.mesh = in.value<std::uint32_t>();
        instance.placement = in.value<Placement>();
        in.text(instance.name);
        if (instance.mesh >= records.meshes.size()) {
            broken("an instance names a mesh that is not there");
        }
    }
    if (!in.atEnd()) {
        broken("bytes follow them");
    }
    return records;
}

} // namespace kwo_import
