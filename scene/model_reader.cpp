/*
 * Scans a text scene for block keywords and turns each block into a mesh, light or camera of the
 * scene. readScene wraps the file in a stream, scanBlocks reads it token by token and hands a
 * recognised block to its own reader, and the first failure message returned ends the read. Within
 * a block one Token is passed from step to step, and a seek tests that buffered token before
 * reading on, so what a step leaves in it matters to the next. Defaults are added only after a
 * scan without failure.
 */
#include "scene/model_reader.hpp"

#include "scene/mesh.hpp"
#include "scene/model_stream.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <cstdint>
#include <type_traits>

namespace {
// The reader's messages, the last five for what a file cannot be allowed to do.
constexpr const char* kNoVertices = "String \"Vertices\" not found in file.Exitting...\n";
constexpr const char* kNoFaces = "String \"Faces\" not found in file.Exitting...\n";
constexpr const char* kNoVertex = "String \"Vertex\" not found in file.Exitting...\n";
constexpr const char* kNoList = "String \"list\" not found in file.Exitting...\n";
constexpr const char* kNoFace = "String \"Face\" not found in file.Exitting...\n";
constexpr const char* kNoPosition = "String \"Position\" not found in file.Exitting...\n";
constexpr const char* kNoTarget = "String \"Target\" not found in file.Exitting...\n";
constexpr const char* kNoIndexLetter[3] = {
    "String \"A\" not found in file.Exitting...\n",
    "String \"B\" not found in file.Exitting...\n",
    "String \"C\" not found in file.Exitting...\n",
};
constexpr const char* kTooLong = "Token longer than 79 characters in file.Exitting...\n";
constexpr const char* kNoNumber = "Number not found in file.Exitting...\n";
constexpr const char* kNumberRange = "Number out of range in file.Exitting...\n";
constexpr const char* kBadIndex = "Face index out of range in file.Exitting...\n";

// Meant for number reads: the end of the file and text that is no number give the same message,
// and null means the number was read.
const char* failureOf(ReadResult result) {
    switch (result) {
    case ReadResult::Ok:
        return nullptr;
    case ReadResult::TooLong:
        return kTooLong;
    case ReadResult::OutOfRange:
        return kNumberRange;
    case ReadResult::End:
    case ReadResult::Malformed:
        break;
    }
    return kNoNumber;
}

struct NoMissHook {
    void operator()(const Token&) const {}
};

// As long as the buffered token does not start with the first n characters of
// key, reads the next token; reaching the end of the file fails with `failure`.
// Every token that fails the test, starting with the one already buffered,
// is shown to onMiss.
template <class MissHook = NoMissHook>
const char* seek(ModelStream& stream, Token& token, const char* key, std::size_t n,
                 const char* failure, MissHook onMiss = {}) {
    // With no hook, nobody has to see the tokens passed over, so the stream compares them in its
    // buffer and copies only the last. A hook needs each one as a Token, hence the slower loop
    // below. Both routes test the buffered token first.
    if constexpr (std::is_same_v<MissHook, NoMissHook>) {
        if (token.startsWith(key, n)) {
            return nullptr;
        }
        switch (stream.seekToken(token, key, n)) {
        case ReadResult::Ok:
            return nullptr;
        case ReadResult::TooLong:
            return kTooLong;
        // This includes a matching key that is the very last text of the file with nothing after
        // it: seekToken reports End for it, just as the loop below fails on atEnd().
        default:
            return failure;
        }
    }
    while (!token.startsWith(key, n)) {
        onMiss(token);
        if (stream.readToken(token) == ReadResult::TooLong) {
            return kTooLong;
        }
        if (stream.atEnd()) {
            return failure;
        }
    }
    return nullptr;
}

// A value: text up to a colon (its label, never compared), the colon, a number.
const char* readValue(ModelStream& stream, Token& token, float& value) {
    // In "X: 1.5 Y: 2.0" the first call takes "X", steps over the colon and reads 1.5; the next
    // takes " Y" as its label. The label replaces the token, so a keyword matched earlier is no
    // longer buffered afterwards.
    if (stream.readTextToColon(token) == ReadResult::TooLong) {
        return kTooLong;
    }
    stream.skipChar();
    return failureOf(stream.readNumber(value));
}

struct Triple {
    float first = 0.0f;
    float second = 0.0f;
    float third = 0.0f;
};

const char* readTriple(ModelStream& stream, Token& token, Triple& t) {
    for (float* value : {&t.first, &t.second, &t.third}) {
        if (const char* failure = readValue(stream, token, *value)) {
            return failure;
        }
    }
    return nullptr;
}

// A count the object announces: an integer after the token that starts with
// the key's first n characters and one character more (the colon's neighbour).
struct Count {
    const char* key;
    std::size_t n;
    const char* failure; // when no token starts so
    const char* what;    // reported as "Object has <count> <what>"
};
constexpr Count kVertexCount{"Vertices", 8, kNoVertices, "vertices"};
constexpr Count kFaceCount{"Faces", 5, kNoFaces, "faces"};

const char* readCount(ModelStream& stream, Token& token, const Count& c, std::int32_t& count) {
    if (const char* failure = seek(stream, token, c.key, c.n, c.failure)) {
        return failure;
    }
    stream.skipChar();
    // A negative count is accepted: it reserves nothing and the list loop then runs zero times.
    if (const char* failure = failureOf(stream.readInteger(count))) {
        return failure;
    }
    std::printf("Object has %d %s\n", static_cast<int>(count), c.what);
    return nullptr;
}

// The mapped mode survives only for a block marked "Mapped"; a requested mode
// outside the drawable range falls back to smooth for this and later blocks.
void resolveShadeMode(Mesh& mesh, ShadeMode& mode) {
    if (mesh.shadeMode == shade::mapped) {
        return;
    }
    // mode is the caller's variable, handed down from readScene, so changing it here reaches the
    // later blocks. scanBlocks restores mapped at the end if some block finished with it.
    if (mode >= shade::vertices && mode <= shade::blank) {
        mesh.shadeMode = mode;
    } else {
        mesh.shadeMode = shade::smooth;
        mode = shade::smooth;
    }
}

const char* readVertexList(Mesh& mesh, ModelStream& stream, Token& token, std::int32_t count) {
    float u = 0.0f;
    float v = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        if (const char* failure = seek(stream, token, "Vertex", 6, kNoVertex)) {
            return failure;
        }
        std::int32_t number = 0; // vertices are stored in line order, whatever it says
        if (const char* failure = failureOf(stream.readInteger(number))) {
            return failure;
        }
        // Takes the colon after the vertex number. Left in place, it would end the first label at
        // once, and readValue would try to read "X:" as a number.
        if (stream.readToken(token) == ReadResult::TooLong) {
            return kTooLong;
        }
        Triple p;
        if (const char* failure = readTriple(stream, token, p)) {
            return failure;
        }
        // For other modes, texture values on the line stay unread, and the seek for the next
        // "Vertex" passes over them.
        if (mesh.shadeMode == shade::mapped) {
            if (const char* failure = readValue(stream, token, u)) {
                return failure;
            }
            if (const char* failure = readValue(stream, token, v)) {
                return failure;
            }
        }
        // Second and third change places: X: 1 Y: 2 Z: 3 is stored as (1, 3, 2). setUV needs the
        // number returned here, so it has to come after.
        const std::int32_t vertex = mesh.appendVertex(p.first, p.third, p.second);
        if (mesh.shadeMode == shade::mapped) {
            mesh.setUV(vertex, u, v);
        }
    }
    return nullptr;
}

// Each index follows the first capital letter A, B or C after the face number.
const char* readFaceIndices(ModelStream& stream, std::int32_t (&index)[3]) {
    for (int k = 0; k < 3; ++k) {
        // From "A:0 B:3 C:2 AB:1" this reads 0, 3 and 2: skipPast stops just behind the letter,
        // skipChar takes the colon, and the rest is left for the next seek. The search for a
        // letter does not stop at the end of a line.
        if (stream.skipPast(static_cast<char>('A' + k)) != ReadResult::Ok) {
            return kNoIndexLetter[k];
        }
        stream.skipChar();
        if (const char* failure = failureOf(stream.readInteger(index[k]))) {
            return failure;
        }
    }
    return nullptr;
}

const char* readFaceList(Mesh& mesh, ModelStream& stream, Token& token, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (const char* failure = seek(stream, token, "Face", 4, kNoFace)) {
            return failure;
        }
        std::int32_t number = 0; // not used
        if (const char* failure = failureOf(stream.readInteger(number))) {
            return failure;
        }
        // Replaces the "Face" still in the token. readFaceIndices does not touch the token, so
        // without this the next seek would match the old keyword and not move on to the next face.
        if (stream.readToken(token) == ReadResult::TooLong) {
            return kTooLong;
        }
        std::int32_t index[3] = {};
        if (const char* failure = readFaceIndices(stream, index)) {
            return failure;
        }
        // addFace reads the three positions at once for the normal, so the numbers are checked
        // first. They count from zero: with 8 vertices, 7 passes and 8 fails.
        for (std::int32_t k : index) {
            if (k < 0 || k >= mesh.vertexCount) {
                return kBadIndex;
            }
        }
        mesh.addFace(index[0], index[1], index[2]);
    }
    return nullptr;
}
} // namespace

const char* readMesh(Mesh& mesh, ModelStream& stream, ShadeMode& mode) {
    Token token;
    std::int32_t vertexCount = 0;
    std::int32_t faceCount = 0;
    if (const char* failure = readCount(stream, token, kVertexCount, vertexCount)) {
        return failure;
    }
    if (const char* failure = readCount(stream, token, kFaceCount, faceCount)) {
        return failure;
    }
    mesh.reserve(vertexCount, faceCount);

    // Both the request and the mark are needed. The hook sees only the tokens between the face
    // count and the "Vertex" of the list heading, so a mark further on has no effect.
    auto markMapped = [&](const Token& t) {
        if (t.startsWith("Mapped", 6) && mode == shade::mapped) {
            mesh.shadeMode = shade::mapped;
        }
    };
    if (const char* failure = seek(stream, token, "Vertex", 6, kNoVertex, markMapped)) {
        return failure;
    }
    // Must come before the vertex list, which decides by mesh.shadeMode whether each vertex has
    // texture values to read.
    resolveShadeMode(mesh, mode);
    if (const char* failure = seek(stream, token, "list:", 5, kNoList)) {
        return failure;
    }
    if (const char* failure = readVertexList(mesh, stream, token, vertexCount)) {
        return failure;
    }

    if (const char* failure = seek(stream, token, "Face", 4, kNoFace)) {
        return failure;
    }
    // Moves the token off the heading's own "Face", which readFaceList would otherwise take for
    // its first face.
    if (const char* failure = seek(stream, token, "list", 4, kNoList)) {
        return failure;
    }
    if (const char* failure = readFaceList(mesh, stream, token, faceCount)) {
        return failure;
    }

    // These steps need the complete lists: addFace leaves every face smooth until setMode, and
    // linking files the edges of all faces at once. A failure above returns before them, leaving
    // the mesh unfinished in the scene.
    mesh.setMode(mesh.shadeMode);
    mesh.computeCentroid();
    mesh.linkSharedEdges();
    mesh.trimStorage();
    return nullptr;
}

const char* readLight(Scene& scene, ModelStream& stream) {
    Token token;
    Triple p;
    if (const char* failure = readTriple(stream, token, p)) {
        return failure;
    }
    scene.appendLight(p.first, p.third, p.second);
    return nullptr;
}

const char* readCamera(Scene& scene, ModelStream& stream) {
    Token token;
    Triple p;
    if (const char* failure = readTriple(stream, token, p)) {
        return failure;
    }
    // The token holds the last label of the position here, so the seek reads on to the target,
    // whose triple is reordered like the position.
    if (const char* failure = seek(stream, token, "Target:", 7, kNoTarget)) {
        return failure;
    }
    Triple t;
    if (const char* failure = readTriple(stream, token, t)) {
        return failure;
    }
    scene.appendCamera(p.first, p.third, p.second, t.first, t.third, t.second);
    return nullptr;
}

namespace {
const char* scanBlocks(Scene& scene, ModelStream& stream, ShadeMode& mode) {
    Token token;
    bool keptMapped = false;
    while (!stream.atEnd()) {
        const ReadResult read = stream.readToken(token);
        // End means no token was found. A last word with nothing after it still comes back as Ok
        // and is handled before the loop condition stops the scan.
        if (read == ReadResult::End) {
            break;
        }
        if (read == ReadResult::TooLong) {
            return kTooLong;
        }
        const char* failure = nullptr;
        if (token.equals("Tri-mesh,")) {
            failure = readMesh(scene.appendMesh(), stream, mode);
            keptMapped = keptMapped || mode == shade::mapped;
        } else if (token.equals("Direct")) {
            failure = seek(stream, token, "Position:", 9, kNoPosition);
            failure = failure ? failure : readLight(scene, stream);
        } else if (token.equals("Camera")) {
            failure = seek(stream, token, "Position:", 9, kNoPosition);
            failure = failure ? failure : readCamera(scene, stream);
        }
        if (failure) {
            return failure;
        }
    }
    // A later block without the mark may have turned mode to smooth; the caller still learns that
    // some mesh is mapped.
    if (keptMapped) {
        mode = shade::mapped;
    }
    return nullptr;
}
} // namespace

const char* readScene(Scene& scene, std::FILE* file, ShadeMode& mode) {
    std::uint64_t consumed = 0;
    return readScene(scene, file, mode, consumed);
}

const char* readScene(Scene& scene, std::FILE* file, ShadeMode& mode, std::uint64_t& consumed) {
    ModelStream stream(file);
    const char* failure = scanBlocks(scene, stream, mode);
    // Set before the failure check, so that the caller gets the position either way.
    consumed = stream.consumed();
    if (failure) {
        std::fputs(failure, stdout);
        return failure;
    }
    // The defaults are given in stored order, without the exchange made for file triples. The
    // default camera stands at the light's place, (0, 0, 1024), and looks at the origin; it also
    // ensures that cameras[0] exists below.
    if (scene.lightCount == 0) {
        scene.appendLight(0.0f, 0.0f, 1024.0f);
    }
    if (scene.cameraCount == 0) {
        scene.appendCamera(0.0f, 0.0f, 1024.0f, 0.0f, 0.0f, 0.0f);
    }
    scene.activeCamera = scene.cameras[0];
    return nullptr;
}

std::string failureText(const char* failure) {
    // Null becomes an empty text, since a std::string must not be built from a null pointer.
    std::string text = failure != nullptr ? failure : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}
