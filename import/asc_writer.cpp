#include "asc_writer.hpp"

#include "shortest_float.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <version>

namespace kwo_import {

namespace {

constexpr std::size_t kLongestLine = 79;
constexpr char kHeader[] = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n";
// Formatted text goes to the file a chunk at a time.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

char* putText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// In the number's own width: 32-bit digits are quicker than 64-bit ones, and
// a corner is 32 bits. One template, since std::size_t is one of the two
// types on some targets and neither on others.
template <class Unsigned>
char* putNumber(char* out, Unsigned value) {
    return std::to_chars(out, out + std::numeric_limits<Unsigned>::digits10 + 1, value).ptr;
}

// Shortest round trip: the reader's from_chars gives back this very float.
// Where the C++ library has no float to_chars, the same text from our own.
char* putFloat(char* out, float value) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(out, out + 32, value).ptr;
#else
    return putShortestFloat(out, value);
#endif
}

std::size_t vertexLineWith(char* out, std::size_t index, float x, float y, float z,
                           std::string_view gap) {
    char* p = putText(out, "Vertex ");
    p = putNumber(p, index);
    p = putText(p, ":  X: ");
    p = putFloat(p, x);
    p = putText(p, gap);
    p = putText(p, "Y: ");
    p = putFloat(p, y);
    p = putText(p, gap);
    p = putText(p, "Z: ");
    p = putFloat(p, z);
    p = putText(p, "\n");
    return static_cast<std::size_t>(p - out);
}

std::size_t faceLine(char* out, std::size_t face, const std::uint32_t* c) {
    char* p = putText(out, "Face ");
    p = putNumber(p, face);
    p = putText(p, ":    A:");
    p = putNumber(p, c[0]);
    p = putText(p, " B:");
    p = putNumber(p, c[1]);
    p = putText(p, " C:");
    p = putNumber(p, c[2]);
    p = putText(p, " AB:1 BC:1 CA:1\n");
    return static_cast<std::size_t>(p - out);
}

// The file's text, formatted into a chunk that goes to the file each time it
// fills. Between chunks it reports the faces written and stops when asked.
class ChunkedWriter {
  public:
    ChunkedWriter(std::FILE* file, ImportProgress& progress)
        : file_(file), progress_(progress), chunk_(new char[kChunkSize + kLineCapacity]) {}

    void text(std::string_view text) {
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), kChunkSize - used_);
            std::memcpy(chunk_.get() + used_, text.data(), n);
            text.remove_prefix(n);
            wrote(n);
        }
    }

    void vertex(std::size_t index, const float* v) {
        wrote(vertexLine(chunk_.get() + used_, index, v[0], v[1], v[2]));
    }

    void face(std::size_t index, const std::uint32_t* corners) {
        wrote(faceLine(chunk_.get() + used_, index, corners));
        ++faces_;
    }

    void finish() { flush(); }

  private:
    // A line may run past kChunkSize into the spare room behind it.
    void wrote(std::size_t length) {
        used_ += length;
        if (used_ >= kChunkSize) {
            flush();
        }
    }

    void flush() {
        errno = 0;
        if (std::fwrite(chunk_.get(), 1, used_, file_) != used_) {
            throw WriteFailure(std::strerror(errno != 0 ? errno : EIO));
        }
        used_ = 0;
        progress_.advance(faces_);
        progress_.checkIn();
    }

    std::FILE* file_;
    ImportProgress& progress_;
    std::unique_ptr<char[]> chunk_; // uninitialised on purpose: every byte is written first
    std::size_t used_ = 0;
    long faces_ = 0;
};

std::string meshHeader(const ImportedMesh& mesh, std::size_t index) {
    return "\nNamed object: \"" + objectName(mesh.name, index) +
           "\"\nTri-mesh, Vertices: " + std::to_string(mesh.vertexCount()) +
           "     Faces: " + std::to_string(mesh.faceCount()) + "\nVertex list:\n";
}

} // namespace

std::string objectName(const std::string& name, std::size_t meshIndex) {
    std::string out;
    for (const char c : name) {
        if (out.size() == kLongestObjectName) {
            break;
        }
        const auto u = static_cast<unsigned char>(c);
        out += c == '"' ? '\'' : (u > 0x20 && u < 0x7F ? c : '_');
    }
    return out.empty() ? "Object_" + std::to_string(meshIndex + 1) : out;
}

// The gaps one space wide where five would make the line longer than the
// reader takes.
std::size_t vertexLine(char* out, std::size_t index, float x, float y, float z) {
    const std::size_t wide = vertexLineWith(out, index, x, y, z, "     ");
    return wide - 1 <= kLongestLine ? wide : vertexLineWith(out, index, x, y, z, " ");
}

void writeAsc(const ImportedModel& model, std::FILE* file, ImportProgress& progress) {
    progress.begin("writing", static_cast<long>(model.faceCount()));
    ChunkedWriter out(file, progress);
    out.text(kHeader);
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const ImportedMesh& mesh = model.meshes[m];
        out.text(meshHeader(mesh, m));
        for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
            out.vertex(v, mesh.positions.data() + 3 * v);
        }
        out.text("Face list:\n");
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            out.face(f, mesh.corners.data() + 3 * f);
        }
    }
    out.finish();
}

} // namespace kwo_import
