// gsf_streams: libgsf reading and writing a notebook's storages and streams, the benchmark's yardstick.
// Reads the way the notebook reader does (every element opened by its name, following the counts)
// and writes the same elements in the same order as the notebook writer. Bench only: libgsf is never
// linked into the program.
#include <gsf/gsf.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times libgsf on one notebook and prints a single line: median milliseconds, elements and bytes.
// In read mode each round walks the file and drops the bytes; in write mode the file is read once
// into a tree of Element and only the writing of that tree is timed. Both modes go through
// readNotebook, whose keep pointer decides whether a tree is built. The counts stored in MODELS
// and DATA drive the walk, so a storage that no count covers is never opened.
struct Element
{
    std::string name;
    // The readers clear this for MODELS and DATA; writeChildren decides by it whether to recurse
    // or to write bytes.
    bool storage = true;
    std::vector<std::uint8_t> data; // for streams
    // Kept in reading order, which is also the order of writing. The pointers keep each child at a
    // fixed address, so a raw keep pointer stays valid when the vector grows.
    std::vector<std::unique_ptr<Element>> children;
};

// The steady clock does not jump when the system time is set; only the difference of two calls has
// a meaning.
double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Reads a little-endian 32-bit integer byte by byte, whatever the alignment or the host's byte
// order. It clears ok on failure but never sets it, so the caller must start with true and may
// test once after several reads.
std::int32_t intAt(const std::uint8_t *p, size_t len, size_t off, bool &ok)
{
    // With len 10, offset 6 still fits (10 > 10 is false) and offset 7 does not.
    if (off + 4 > len) {
        ok = false;
        return 0;
    }
    // The bytes are widened to unsigned first, so a high top byte is not shifted into the sign bit
    // of an int. Bytes 05 00 00 00 give 5, four bytes FF give -1.
    return std::int32_t(std::uint32_t(p[off]) | std::uint32_t(p[off + 1]) << 8 |
                        std::uint32_t(p[off + 2]) << 16 | std::uint32_t(p[off + 3]) << 24);
}

// The child count of a DATA stream: after the String text.
int childCount(const std::uint8_t *p, size_t len)
{
    bool ok = true;
    const std::int32_t textLen = intAt(p, len, 0, ok);
    // A negative length has to stop here: cast to size_t it would become a huge offset.
    if (!ok || textLen < 0)
        return 0;
    // The length field takes 4 bytes, so a text of 3 bytes puts the count at offset 7, and the
    // stream must have at least 11 bytes.
    const std::int32_t c = intAt(p, len, 4 + size_t(textLen), ok);
    // A count that is missing, zero or negative makes the node a leaf instead of failing the read.
    return ok && c > 0 ? c : 0;
}

// Reads a whole stream; keeps a copy when `keep` is given.
bool readStream(GsfInput *in, Element *keep, int &outChildren, std::uint64_t &bytes)
{
    const gsf_off_t size = gsf_input_size(in);
    // With no buffer passed, libgsf returns a pointer to memory that the input owns. It must be
    // used or copied before the input is read again or released.
    const guint8 *p = size > 0 ? gsf_input_read(in, size_t(size), nullptr) : nullptr;
    // An empty stream is no failure: p stays null and the stream counts as having no children.
    if (size > 0 && !p)
        return false;
    bytes += std::uint64_t(size);
    outChildren = p ? childCount(p, size_t(size)) : 0;
    if (keep && p)
        keep->data.assign(p, p + size);
    return true;
}

// Opens "DATA" and then NODE0.. by name below one storage.
bool readNode(GsfInfile *storage, Element *keep, std::uint64_t &bytes, long &elements)
{
    // DATA comes first because it holds the number of NODE storages to open.
    GsfInput *data = gsf_infile_child_by_name(storage, "DATA");
    if (!data)
        return false;
    int children = 0;
    Element *dataKeep = nullptr;
    if (keep) {
        keep->children.push_back(std::make_unique<Element>());
        dataKeep = keep->children.back().get();
        dataKeep->name = "DATA";
        dataKeep->storage = false;
    }
    const bool ok = readStream(data, dataKeep, children, bytes);
    // Released before ok is tested, so the failing path lets go of it too; readStream has already
    // copied what is kept.
    g_object_unref(data);
    ++elements;
    if (!ok)
        return false;
    // A count of 3 asks for NODE0, NODE1 and NODE2; if one of them is missing, the whole read
    // fails.
    for (int i = 0; i < children; ++i) {
        const std::string name = "NODE" + std::to_string(i);
        GsfInput *child = gsf_infile_child_by_name(storage, name.c_str());
        if (!child)
            return false;
        Element *childKeep = nullptr;
        if (keep) {
            keep->children.push_back(std::make_unique<Element>());
            childKeep = keep->children.back().get();
            childKeep->name = name;
        }
        ++elements;
        // Recurses once per level of the notebook, with every storage on the way down still open,
        // so stack use grows with the depth of the tree and not with its width.
        const bool childOk = readNode(GSF_INFILE(child), childKeep, bytes, elements);
        g_object_unref(child);
        if (!childOk)
            return false;
    }
    return true;
}

// Reads every stream of a notebook by name; fills `keep` with the elements when given.
bool readNotebook(const char *path, Element *keep, std::uint64_t &bytes, long &elements)
{
    GError *err = nullptr;
    GsfInput *in = gsf_input_stdio_new(path, &err);
    if (!in) {
        std::fprintf(stderr, "gsf_streams: cannot open %s: %s\n", path, err ? err->message : "?");
        return false;
    }
    GsfInfile *ole = gsf_infile_msole_new(in, &err);
    // The compound reader holds its own reference to the input, so this one can go at once,
    // whether or not opening succeeded.
    g_object_unref(in);
    if (!ole) {
        std::fprintf(stderr, "gsf_streams: %s is not a compound file: %s\n", path, err ? err->message : "?");
        return false;
    }
    bool ok = true;
    GsfInput *models = gsf_infile_child_by_name(ole, "MODELS");
    int m = 0;
    if (!models)
        ok = false;
    else {
        Element *modelsKeep = nullptr;
        if (keep) {
            keep->children.push_back(std::make_unique<Element>());
            modelsKeep = keep->children.back().get();
            modelsKeep->name = "MODELS";
            modelsKeep->storage = false;
        }
        const gsf_off_t size = gsf_input_size(models);
        const guint8 *p = size > 0 ? gsf_input_read(models, size_t(size), nullptr) : nullptr;
        bool intOk = true;
        // The stream starts with the number of models. An empty stream gives 0, and the loop below
        // then opens nothing.
        m = p ? intAt(p, size_t(size), 0, intOk) : 0;
        bytes += std::uint64_t(size);
        ++elements;
        if (modelsKeep && p)
            modelsKeep->data.assign(p, p + size);
        g_object_unref(models);
    }
    // The first failure ends the loop through ok, and control still reaches the release of ole
    // below.
    for (int k = 0; ok && k < m; ++k) {
        const std::string name = "MODEL" + std::to_string(k);
        GsfInput *model = gsf_infile_child_by_name(ole, name.c_str());
        if (!model) {
            ok = false;
            break;
        }
        Element *modelKeep = nullptr;
        if (keep) {
            keep->children.push_back(std::make_unique<Element>());
            modelKeep = keep->children.back().get();
            modelKeep->name = name;
        }
        ++elements;
        ok = readNode(GSF_INFILE(model), modelKeep, bytes, elements);
        g_object_unref(model);
    }
    g_object_unref(ole);
    return ok;
}

// Writes depth first: a storage's whole subtree is written before the storage is closed and its
// next sibling begun. An empty stream is still created, only its write is skipped, so the element
// count matches the source.
void writeChildren(GsfOutfile *parent, const Element &e)
{
    for (const auto &c : e.children) {
        GsfOutput *out = gsf_outfile_new_child(parent, c->name.c_str(), c->storage);
        if (c->storage)
            writeChildren(GSF_OUTFILE(out), *c);
        else if (!c->data.empty())
            gsf_output_write(out, c->data.size(), c->data.data());
        gsf_output_close(out);
        g_object_unref(out);
    }
}

// The root element has no name of its own: it stands for the compound file itself, and only its
// children become entries.
bool writeNotebook(const Element &root, const char *path)
{
    GError *err = nullptr;
    GsfOutput *sink = gsf_output_stdio_new(path, &err);
    if (!sink) {
        std::fprintf(stderr, "gsf_streams: cannot create %s: %s\n", path, err ? err->message : "?");
        return false;
    }
    GsfOutfile *ole = gsf_outfile_msole_new(sink);
    writeChildren(ole, root);
    // Closing the container completes the compound file in the sink, so it must come before the
    // sink is closed.
    bool ok = gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    // Closes the sink only if it is still open. The call stands left of && so that it runs even
    // when ok is already false.
    if (!gsf_output_is_closed(sink))
        ok = gsf_output_close(sink) && ok;
    g_object_unref(sink);
    return ok;
}

// Sorts its own copy. Seven values give v[3], four give the mean of v[1] and v[2]; the vector must
// not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    // strcmp gives 0 for a match, so the second half holds only when the mode is neither word.
    if (argc < 4 || (std::strcmp(argv[1], "read") && std::strcmp(argv[1], "write"))) {
        std::fprintf(stderr, "usage: gsf_streams read FILE REPS | gsf_streams write FILE OUT REPS\n");
        return 64;
    }
    gsf_init();
    const bool write = !std::strcmp(argv[1], "write");
    // REPS comes one place later in write mode, after OUT. Text that is not a number counts as 0
    // and is raised to 1, so median has at least one value.
    const int reps = std::max(1, std::atoi(argv[write ? 4 : 3]));
    std::vector<double> times;
    std::uint64_t bytes = 0;
    long elements = 0;
    if (!write) {
        for (int r = 0; r < reps; ++r) {
            // Reset in each round, so the printed totals describe one read and not the sum of all
            // rounds.
            bytes = 0;
            elements = 0;
            const double start = nowMs();
            if (!readNotebook(argv[2], nullptr, bytes, elements))
                return 1;
            times.push_back(nowMs() - start);
        }
    } else {
        Element root;
        // Outside the timed part; the bytes and elements printed in write mode come from this
        // read.
        if (!readNotebook(argv[2], &root, bytes, elements))
            return 1;
        for (int r = 0; r < reps; ++r) {
            const double start = nowMs();
            if (!writeNotebook(root, argv[3]))
                return 1;
            times.push_back(nowMs() - start);
        }
    }
    std::printf("%.3f %ld %llu\n", median(times), elements, static_cast<unsigned long long>(bytes));
    gsf_shutdown();
    return 0;
}
