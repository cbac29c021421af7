#include "asc_writer.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace kwo_import {

namespace {

constexpr std::size_t kLongestLine = 79;
constexpr char kHeader[] = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n";

// Shortest round trip: the reader's from_chars gives back this very float.
std::size_t floatText(char* out, float value) {
    return static_cast<std::size_t>(std::to_chars(out, out + 32, value).ptr - out);
}

char* putNumber(char* out, unsigned long long value) {
    return std::to_chars(out, out + 24, value).ptr;
}

char* putText(char* out, const char* text, std::size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

// The longest face line: four numbers of up to 20 digits and the labels.
constexpr std::size_t kFaceLineCapacity = 160;

std::size_t faceLine(char* out, std::size_t face, const std::uint32_t* c) {
    char* p = putText(out, "Face ", 5);
    p = putNumber(p, face);
    p = putText(p, ":    A:", 7);
    p = putNumber(p, c[0]);
    p = putText(p, " B:", 3);
    p = putNumber(p, c[1]);
    p = putText(p, " C:", 3);
    p = putNumber(p, c[2]);
    p = putText(p, " AB:1 BC:1 CA:1\n", 16);
    return static_cast<std::size_t>(p - out);
}

// A run of vertex or face lines of one mesh, formatted on its own.
struct LineRun {
    const ImportedMesh* mesh = nullptr;
    bool faces = false;
    std::size_t first = 0;
    std::size_t count = 0;

    // Into `out`, which holds kRunCapacity characters; returns the length.
    std::size_t format(char* out) const {
        char* p = out;
        for (std::size_t i = first; i < first + count; ++i) {
            if (faces) {
                p += faceLine(p, i, mesh->corners.data() + 3 * i);
            } else {
                const float* v = mesh->positions.data() + 3 * i;
                char line[kVertexLineCapacity];
                const std::size_t n = vertexLine(line, i, v[0], v[1], v[2]);
                p = putText(p, line, n);
            }
        }
        return static_cast<std::size_t>(p - out);
    }
};

constexpr std::size_t kRunLines = 8192;
constexpr std::size_t kRunCapacity = kRunLines * std::max(kFaceLineCapacity, kVertexLineCapacity);

// A piece of the file: text as it stands, or a run of lines to format.
struct Piece {
    std::string text;
    LineRun run;
};

void addRuns(std::vector<Piece>& pieces, const ImportedMesh& mesh, bool faces) {
    const std::size_t lines = faces ? mesh.faceCount() : mesh.vertexCount();
    for (std::size_t first = 0; first < lines; first += kRunLines) {
        Piece piece;
        piece.run = {&mesh, faces, first, std::min(kRunLines, lines - first)};
        pieces.push_back(std::move(piece));
    }
}

std::vector<Piece> piecesOf(const ImportedModel& model) {
    std::vector<Piece> pieces;
    pieces.push_back({kHeader, {}});
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const ImportedMesh& mesh = model.meshes[m];
        pieces.push_back({"\nNamed object: \"" + objectName(mesh.name, m) +
                              "\"\nTri-mesh, Vertices: " + std::to_string(mesh.vertexCount()) +
                              "     Faces: " + std::to_string(mesh.faceCount()) +
                              "\nVertex list:\n",
                          {}});
        addRuns(pieces, mesh, false);
        pieces.push_back({"Face list:\n", {}});
        addRuns(pieces, mesh, true);
    }
    return pieces;
}

// The text of a window of pieces. The buffers are kept from window to window
// and never cleared: their pages are touched once, and only as far as written.
struct Window {
    std::size_t first = 0;
    std::size_t last = 0;
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<std::size_t> lengths;

    explicit Window(std::size_t size) : buffers(size), lengths(size, 0) {}

    std::string_view text(const std::vector<Piece>& pieces, std::size_t i) const {
        return pieces[i].run.mesh != nullptr
                   ? std::string_view(buffers[i - first].get(), lengths[i - first])
                   : std::string_view(pieces[i].text);
    }
};

// Formats the runs among the window's pieces on several threads.
void formatWindow(const std::vector<Piece>& pieces, Window& window, unsigned threads) {
    std::atomic<std::size_t> next = window.first;
    auto work = [&] {
        for (std::size_t i = next++; i < window.last; i = next++) {
            if (pieces[i].run.mesh == nullptr) {
                continue;
            }
            std::unique_ptr<char[]>& buffer = window.buffers[i - window.first];
            if (!buffer) {
                buffer.reset(new char[kRunCapacity]); // uninitialised on purpose
            }
            window.lengths[i - window.first] = pieces[i].run.format(buffer.get());
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

void put(std::FILE* file, std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        throw ImportFailure("the model file could not be written (disk full?)");
    }
}

// Formatting the next window on other threads while this one is written;
// joined however the writing ends.
class Formatting {
  public:
    Formatting(const std::vector<Piece>& pieces, Window& window, unsigned threads)
        : thread_([&pieces, &window, threads] { formatWindow(pieces, window, threads); }) {}
    ~Formatting() { finish(); }
    Formatting(const Formatting&) = delete;
    Formatting& operator=(const Formatting&) = delete;

    void finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::thread thread_;
};

unsigned formattingThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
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

std::size_t vertexLine(char (&out)[kVertexLineCapacity], std::size_t index, float x, float y,
                       float z) {
    char numbers[3][32];
    const std::size_t lengths[3] = {floatText(numbers[0], x), floatText(numbers[1], y),
                                    floatText(numbers[2], z)};
    char digits[24];
    const auto n =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, index).ptr - digits);
    // "Vertex N:  X: x" then "Y: y" and "Z: z", each after a gap.
    const std::size_t wide = 13 + n + lengths[0] + 3 + lengths[1] + 3 + lengths[2] + 2 * 5;
    const std::size_t gap = wide <= kLongestLine ? 5 : 1;
    char* p = out;
    auto put = [&p](const char* s, std::size_t length) {
        std::memcpy(p, s, length);
        p += length;
    };
    put("Vertex ", 7);
    put(digits, n);
    put(":  X: ", 6);
    put(numbers[0], lengths[0]);
    put("     ", gap);
    put("Y: ", 3);
    put(numbers[1], lengths[1]);
    put("     ", gap);
    put("Z: ", 3);
    put(numbers[2], lengths[2]);
    put("\n", 1);
    return static_cast<std::size_t>(p - out);
}

std::string vertexLine(std::size_t index, float x, float y, float z) {
    char line[kVertexLineCapacity];
    return std::string(line, vertexLine(line, index, x, y, z));
}

void writeAsc(const ImportedModel& model, std::FILE* file, ImportProgress& progress) {
    const std::vector<Piece> pieces = piecesOf(model);
    const unsigned threads = formattingThreads();
    // A few runs a thread at a time, so the text in memory stays small; two
    // windows, so that one is formatted while the other is written.
    const std::size_t size = 4 * std::size_t{threads};
    Window windows[2] = {Window(size), Window(size)};
    progress.begin("writing", static_cast<long>(model.faceCount()));
    windows[0].last = std::min(pieces.size(), size);
    formatWindow(pieces, windows[0], threads);
    long facesDone = 0;
    for (int w = 0; windows[w].first < pieces.size(); w = 1 - w) {
        const Window& ready = windows[w];
        Window& coming = windows[1 - w];
        coming.first = ready.last;
        coming.last = std::min(pieces.size(), ready.last + size);
        Formatting formatting(pieces, coming, threads);
        for (std::size_t i = ready.first; i < ready.last; ++i) {
            put(file, ready.text(pieces, i));
            facesDone += pieces[i].run.faces ? static_cast<long>(pieces[i].run.count) : 0;
        }
        progress.advance(facesDone);
        if (progress.stopRequested()) {
            throw ImportStopped{};
        }
    }
}

} // namespace kwo_import
