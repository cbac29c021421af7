#include "asc_writer.hpp"

#include "parallel_blocks.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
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
std::size_t digitCount(unsigned long long value) {
    std::size_t n = 1;
    for (; value >= 10; value /= 10) {
        ++n;
    }
    return n;
}

// What faceLine writes, counted without writing it.
std::size_t faceLineLength(std::size_t face, const std::uint32_t* c) {
    return 34 + digitCount(face) + digitCount(c[0]) + digitCount(c[1]) + digitCount(c[2]);
}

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

    // What format writes; vertex lines are formatted into `scratch` to be counted.
    std::size_t length(char* scratch) const {
        if (!faces) {
            return format(scratch);
        }
        std::size_t n = 0;
        for (std::size_t i = first; i < first + count; ++i) {
            n += faceLineLength(i, mesh->corners.data() + 3 * i);
        }
        return n;
    }
};

// Small enough that the threads finish together.
constexpr std::size_t kRunLines = 2048;
constexpr std::size_t kRunCapacity = kRunLines * std::max(kFaceLineCapacity, kVertexLineCapacity);

// A piece of the file: text as it stands, or a run of lines to format.
struct Piece {
    std::string text;
    LineRun run;

    bool isRun() const { return run.mesh != nullptr; }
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

// A thread's room to format a run in, kept for the thread's life.
char* scratch() {
    thread_local std::unique_ptr<char[]> buffer(new char[kRunCapacity]); // uninitialised on purpose
    return buffer.get();
}

// Where each piece starts in the file, and after the last, the file's size,
// counted on several threads.
std::vector<std::size_t> offsetsOf(const std::vector<Piece>& pieces) {
    std::vector<std::size_t> offsets(pieces.size() + 1, 0);
    forEachBlock(pieces.size(), [&](std::size_t i) {
        offsets[i + 1] =
            pieces[i].isRun() ? pieces[i].run.length(scratch()) : pieces[i].text.size();
    });
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
    return offsets;
}

// No vertex line is shorter than "Vertex N: X: x Y: y Z: z", no face line
// than its labels with one digit for each number.
constexpr std::size_t kShortestVertexLine = 26;
constexpr std::size_t kShortestFaceLine = 38;

// A size the file is sure to reach, found before the runs are counted.
std::size_t leastSize(const std::vector<Piece>& pieces) {
    std::size_t size = 0;
    for (const Piece& piece : pieces) {
        size += piece.isRun()
                    ? piece.run.count * (piece.run.faces ? kShortestFaceLine : kShortestVertexLine)
                    : piece.text.size();
    }
    return size;
}

[[noreturn]] void notWritten() {
    throw ImportFailure("the model file could not be written (disk full?)");
}

// The file's bytes: the file mapped into memory where it can be, so that
// threads put their parts in at once; else written part by part at each
// one's place. A thread of its own takes the file's room ahead of the
// writing, so a full disk is an error and never a fault on a page of the
// mapping: first as far as the file surely reaches while its size is
// counted, then the rest while the writing follows it.
class FileBytes {
  public:
    FileBytes(std::FILE* file, std::size_t atLeast) : fd_(fileno(file)) {
        if (std::fflush(file) != 0) {
            notWritten();
        }
        // Only a file system that takes room ahead is mapped.
        if (atLeast == 0 || !takeRoom(0, std::min(atLeast, kRoomStep))) {
            return;
        }
        taken_ = std::min(atLeast, kRoomStep);
        goal_ = atLeast;
        taking_ = std::thread([this] { takeRoomAhead(); });
    }
    ~FileBytes() {
        stopTaking();
        if (map_ != nullptr) {
            ::munmap(map_, size_);
        }
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // The file's size once counted, at least the one given before.
    void setSize(std::size_t size) {
        size_ = size;
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
            notWritten();
        }
        if (!taking_.joinable()) {
            return;
        }
        void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (map == MAP_FAILED) {
            stopTaking();
            return;
        }
        map_ = static_cast<char*>(map);
        goal_ = size;
        sized_ = true;
        goal_.notify_all();
    }

    // Where to format the bytes up to `end` that start at `offset`, once
    // their room is taken; nullptr when the file is not mapped: then put() them.
    char* room(std::size_t offset, std::size_t end) const {
        if (map_ == nullptr) {
            return nullptr;
        }
        std::size_t taken = taken_.load(std::memory_order_acquire);
        while (taken < end) {
            taken_.wait(taken, std::memory_order_acquire);
            taken = taken_.load(std::memory_order_acquire);
        }
        if (taken == kNoRoom) {
            notWritten();
        }
        return map_ + offset;
    }

    void put(std::size_t offset, const char* text, std::size_t length) const {
        while (length > 0) {
            const ssize_t n = ::pwrite(fd_, text, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                notWritten();
            }
            text += n;
            offset += static_cast<std::size_t>(n);
            length -= static_cast<std::size_t>(n);
        }
    }

  private:
    static constexpr std::size_t kRoomStep = std::size_t{1} << 20;
    // What taken_ becomes when the disk is full: every writer waiting stops.
    static constexpr std::size_t kNoRoom = std::numeric_limits<std::size_t>::max();

    // False where the file system takes no room ahead (or will not say why
    // it cannot): the file is then written part by part. Throws when the
    // room is not there.
    bool takeRoom(std::size_t offset, std::size_t length) const {
        if (::fallocate(fd_, 0, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0) {
            return true;
        }
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            notWritten();
        }
        return false;
    }

    // Up to the goal, and once the size is set, to the end.
    void takeRoomAhead() {
        std::size_t at = taken_;
        while (!stop_) {
            // The goal read after the size is set is the size: setSize sets it first.
            const bool sized = sized_;
            const std::size_t goal = goal_;
            if (at < goal) {
                const std::size_t end = std::min(goal, at + kRoomStep);
                const bool took =
                    ::fallocate(fd_, 0, static_cast<off_t>(at), static_cast<off_t>(end - at)) == 0;
                taken_.store(took ? end : kNoRoom, std::memory_order_release);
                taken_.notify_all();
                if (!took) {
                    return;
                }
                at = end;
                continue;
            }
            if (sized || stop_) {
                return;
            }
            goal_.wait(goal);
        }
    }

    void stopTaking() {
        if (taking_.joinable()) {
            stop_ = true;
            // Wakes it where it waits for the size, and takes no room past what it had.
            goal_ = 0;
            goal_.notify_all();
            taking_.join();
        }
    }

    int fd_;
    std::size_t size_ = 0;
    char* map_ = nullptr;
    mutable std::atomic<std::size_t> taken_ = 0;
    std::atomic<std::size_t> goal_ = 0;
    std::atomic<bool> sized_ = false;
    std::atomic<bool> stop_ = false;
    std::thread taking_;
};

void writePiece(const Piece& piece, const FileBytes& bytes, std::size_t offset, std::size_t end) {
    char* room = bytes.room(offset, end);
    if (!piece.isRun()) {
        if (room != nullptr) {
            std::memcpy(room, piece.text.data(), end - offset);
        } else {
            bytes.put(offset, piece.text.data(), end - offset);
        }
        return;
    }
    char* out = room != nullptr ? room : scratch();
    // The counts come from the same lines: a run that disagreed would be a
    // fault of this writer, stopped here rather than left in the file.
    if (piece.run.format(out) != end - offset) {
        throw std::logic_error("a run of lines came out longer or shorter than counted");
    }
    if (room == nullptr) {
        bytes.put(offset, out, end - offset);
    }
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
    FileBytes bytes(file, leastSize(pieces));
    const std::vector<std::size_t> offsets = offsetsOf(pieces);
    progress.begin("writing", static_cast<long>(model.faceCount()));
    bytes.setSize(offsets.back());
    // The calling thread, one of those writing, reports on the way and
    // passes on a request to stop.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<long> facesDone = 0;
    std::atomic<bool> stop = false;
    forEachBlock(pieces.size(), [&](std::size_t i) {
        if (stop) {
            return;
        }
        writePiece(pieces[i], bytes, offsets[i], offsets[i + 1]);
        if (pieces[i].run.faces) {
            facesDone += static_cast<long>(pieces[i].run.count);
        }
        if (std::this_thread::get_id() == caller) {
            progress.advance(facesDone);
            stop = stop || progress.stopRequested();
        }
    });
    if (stop) {
        throw ImportStopped{};
    }
    progress.advance(static_cast<long>(model.faceCount()));
}

} // namespace kwo_import
