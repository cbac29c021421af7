// kwo-host's side of the fenced read that needs no child to try: the reply
// read back whatever the child sent, the default budget's rule, and the
// companions counted in a model's input.
#include "import/imported_model.hpp"
#include "import/records_codec.hpp"
#include "kwo_host/fence_limits.hpp"
#include "kwo_host/fence_reply.hpp"
#include "read_back.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace import_test {
namespace {

// Exercises the parent's end of the fenced read with byte strings and files made on the spot. The
// reply tests build a frame with framed, alter it, and pass it through readBack, which turns the
// records or the exception from replyOf into one comparable string. The budget tests call
// defaultMemory with made-up machines, so they don't depend on the one running them. The last test
// lays out a small folder tree and checks which files inputBytes adds up.
constexpr unsigned long long kMiB = 1ull << 20;
constexpr unsigned long long kGiB = 1ull << 30;

// The eight bytes of the number in this machine's own order, for stating a length that replyHead
// would not produce for a body.
std::string lengthOf(std::uint64_t length) {
    return std::string(reinterpret_cast<const char*>(&length), sizeof length);
}

std::string framed(char kind, const std::string& body) {
    return kwo_host::replyHead(kind, body) + body;
}

// A minimal set of records: nine floats make three corners, three indices make one triangle, and
// the one instance places mesh 0.
kwo_import::SourceRecords oneTriangle() {
    kwo_import::SourceRecords records;
    kwo_import::SourceMesh mesh;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.triangles = {0, 1, 2};
    mesh.triangleCount = 1;
    records.meshes = {mesh};
    records.instances = {{0, kwo_import::kInPlace, "tri"}};
    return records;
}

// What replyOf made of the bytes: "records", or the message it threw.
std::string readBack(const std::string& bytes, unsigned long long most = 64 * kMiB) {
    // The prefix tells which exception type came out, so a table row checks the type as well as
    // the text. ReaderFailure is caught first so that it keeps its own prefix even if it is a kind
    // of ImportFailure. Any other exception escapes and fails the test.
    try {
        const kwo_import::SourceRecords records = kwo_host::replyOf(bytes, "m.obj", most);
        return records.meshes.size() == 1 ? "records" : "other records";
    } catch (const kwo_import::ReaderFailure& failure) {
        return std::string("reader: ") + failure.what();
    } catch (const kwo_import::ImportFailure& failure) {
        return std::string("import: ") + failure.what();
    }
}

TEST(FenceReply, FramingAsATable) {
    const std::string whole =
        framed(kwo_host::kRecordsReply, kwo_import::encodeRecords(oneTriangle()));
    // The stated length leaves out its own eight bytes but counts everything after them, the kind
    // as well as the body.
    const std::uint64_t length = whole.size() - 8;
    const std::string stated = std::to_string(length);
    // Fewer than eight bytes cannot hold a length, so they read as a crash; exactly eight give a
    // broken reply with 0 bytes after the length. The all-ones length is over readBack's default
    // of 64 MiB (67,108,864 bytes), and the message shows it as the largest signed 64-bit number.
    // Records that fail to decode and the reader's own message come as ImportFailure, not
    // ReaderFailure.
    const struct {
        const char* what;
        std::string bytes;
        std::string read;
    } cases[] = {
        {"exact", whole, "records"},
        {"one byte short", whole.substr(0, whole.size() - 1),
         "reader: the reader of m.obj sent a broken reply: " + std::to_string(length - 1) +
             " bytes came where its length states " + stated + " bytes"},
        {"one byte long", whole + "x",
         "reader: the reader of m.obj sent a broken reply: " + std::to_string(length + 1) +
             " bytes came where its length states " + stated + " bytes"},
        {"the length alone", whole.substr(0, 8),
         "reader: the reader of m.obj sent a broken reply: 0 bytes came where its length states " +
             stated + " bytes"},
        {"part of the length", whole.substr(0, 5),
         "reader: assimp crashed reading m.obj (it ended without its records)"},
        {"nothing", "", "reader: assimp crashed reading m.obj (it ended without its records)"},
        {"a length of 0", lengthOf(0),
         "reader: the reader of m.obj sent a broken reply: its length is 0"},
        {"a length past the budget", lengthOf(~0ull) + "R",
         "reader: the reader of m.obj sent a broken reply: its length states "
         "9,223,372,036,854,775,807 bytes, more than the 67,108,864 bytes the budget leaves "
         "for it"},
        {"another kind", framed('X', "body"),
         "reader: the reader of m.obj sent a broken reply: it is neither records nor a failure"},
        {"broken records", framed(kwo_host::kRecordsReply, "nope"),
         "import: the reader's records came back broken: they start with another mark"},
        {"the reader's message", framed(kwo_host::kFailureReply, "assimp cannot read it: \"x\""),
         "import: assimp cannot read it: \"x\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readBack(c.bytes), c.read) << c.what;
    }
}

TEST(FenceReply, TheReadersMessageIsCleanedAndBounded) {
    // An escape character, a byte that is not valid UTF-8, and far more text than the limit, all
    // in one message.
    const std::string said =
        readBack(framed(kwo_host::kFailureReply, "\x1b[31mred\xff " + std::string(100'000, 'w')));
    // The escape character becomes "?" and the byte 0xFF becomes the four characters \xFF: 8 for
    // the prefix, 8 for "?[31mred", 4 for the byte and 2 for " w" make 22.
    EXPECT_EQ(said.substr(0, 22), "import: ?[31mred\\xFF w");
    // The 8 is the length of "import: ", which readBack adds.
    EXPECT_LE(said.size(), 8 + kwo_host::kMostReaderMessage + 2);
}

TEST(FenceLimits, DefaultMemoryFitsTheFileAndTheMachine) {
    // The budget is 512 MiB plus 16 bytes for each byte of input, then capped. For 1,000,000,000
    // bytes that is 16,536,870,912, above half of 16 GiB, so 8 GiB stands. For 100,000,000 bytes
    // in a 32-bit build it is 2,136,870,912, above 1.5 GiB, so 1536 MiB stands. The note names a
    // cap only where one applied.
    const struct {
        // Both in bytes; a physical size of 0 leaves out the cap at half the machine's memory, as
        // the last row shows.
        unsigned long long input, physical;
        bool sixtyFourBit;
        unsigned long long memory;
        std::string note;
    } cases[] = {
        {1398, 16 * kGiB, true, 512 * kMiB + 16 * 1398,
         "(the budget for a 1.4 KB file; give it more with --memory)"},
        {990, 16 * kGiB, true, 512 * kMiB + 16 * 990,
         "(the budget for a 990-byte file; give it more with --memory)"},
        {100'000'084, 16 * kGiB, true, 512 * kMiB + 1'600'001'344,
         "(the budget for a 100 MB file; give it more with --memory)"},
        {1'000'000'000, 16 * kGiB, true, 8 * kGiB,
         "(the budget for a 1 GB file, held to half of this machine's 16 GiB; give it more with "
         "--memory)"},
        {100'000'000, 16 * kGiB, false, 1536 * kMiB,
         "(the budget for a 100 MB file, held to the 1.5 GiB a 32-bit kwo-host can use; give it "
         "more with --memory)"},
        {1'000'000'000, 0, true, 512 * kMiB + 16'000'000'000ull,
         "(the budget for a 1 GB file; give it more with --memory)"},
    };
    for (const auto& c : cases) {
        const kwo_host::FenceLimits limits =
            kwo_host::defaultMemory(c.input, c.physical, c.sixtyFourBit);
        EXPECT_EQ(limits.memoryBytes, c.memory) << c.input;
        EXPECT_EQ(limits.memoryNote, c.note) << c.input;
    }
    // No size wraps round to a small budget.
    EXPECT_EQ(kwo_host::defaultMemory(~0ull, 0, true).memoryBytes, ~0ull);
}

// Binary mode keeps "\n" as one byte on Windows, so the size on disk equals bytes.size(). The
// temporary stream closes at the end of its statement, before a test asks for the size.
void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(FenceLimits, TheInputIsTheModelAndTheCompanionsItNames) {
    const TempFolder folder;
    // The second name matches "sub/more data.bin" only once %20 is decoded and case is ignored;
    // the missing image adds nothing.
    const std::string gltf = R"({"buffers":[{"uri":"model.bin"},{"uri":"sub/more%20data.BIN"}],)"
                             R"("images":[{"uri":"missing.png"}]})";
    writeFile(folder / "model.gltf", gltf);
    writeFile(folder / "model.bin", std::string(1000, 'b'));
    writeFile(folder / "sub/more data.bin", std::string(300, 'b'));
    writeFile(folder / "unnamed.bin", std::string(5000, 'u'));
    // Three folders down, and named only by twice.gltf below.
    writeFile(folder / "deep/er/still/model2.bin", std::string(7000, 'd'));
    EXPECT_EQ(kwo_host::inputBytes(folder / "model.gltf"), gltf.size() + 1000 + 300);
    // Named twice, counted once; a name beyond the folders looked in, not at all.
    const std::string twice = R"({"buffers":[{"uri":"model.bin"},{"uri":"./model.bin"},)"
                              R"({"uri":"model2.bin"}]})";
    writeFile(folder / "twice.gltf", twice);
    EXPECT_EQ(kwo_host::inputBytes(folder / "twice.gltf"), twice.size() + 1000);
    // Other formats keep their data in themselves; a file that is not there has none.
    const std::string obj = "mtllib model.bin\nv 0 0 0\n";
    writeFile(folder / "a.obj", obj);
    // The mtllib line names the 1000-byte model.bin, which is there, yet only the OBJ's own bytes
    // count.
    EXPECT_EQ(kwo_host::inputBytes(folder / "a.obj"), obj.size());
    EXPECT_EQ(kwo_host::inputBytes(folder / "none.gltf"), 0u);
}

} // namespace
} // namespace import_test
