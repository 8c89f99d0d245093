// Taking up a kept-runs file whose runs are fuzzed.
//
// Input: pieces separated by the byte 0xFF. A piece that begins with 'R'
// is written as it is (the rest of it: garbage, a torn frame); any other
// piece is framed as a run's payload (8 bytes of index, 4 of failure
// length, then the texts), so whole frames out of their place, short ones
// and ones with a bad failure length come up. The file begins with the
// mark and the identity frame of a study of runs 0 to 7.
//
// Checked: the file is taken up or refused only for a reason of its own
// (never for the runs it holds); once taken up, the kept runs copy out
// without refusal; the kept file is a start of the bytes the file had, and
// with what was set aside all of them; taken up again, it changes nothing.

#include "study/kept_frames.h"
#include "study/kept_runs.h"
#include "study/output.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const std::string kMark = "kestrova-run kept runs\n";
const std::string kIdentity = "fuzzed study\n";
constexpr std::size_t kRuns = 8;

std::string Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/kept-runs-fuzz.XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}

std::string Text(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string bytes = kMark + Frame(kIdentity);
    for (std::size_t begin = 0; begin <= input.size();) {
        const std::size_t end = std::min(input.find('\xFF', begin), input.size());
        const std::string piece = input.substr(begin, end - begin);
        bytes += !piece.empty() && piece[0] == 'R' ? piece.substr(1) : Frame(piece);
        begin = end + 1;
    }
    const std::string path = Folder() + "/x.csv.resume";
    const std::string aside = path + ".damaged";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::string rows;
    std::size_t next = 0;
    {
        TKeptRuns kept(path, kIdentity, 0, kRuns);
        next = kept.Next();
        Check(next <= kRuns);
        kept.CopyRows([&rows](const std::string& run) { rows += run; });
    }
    const std::string keptBytes = Text(path);
    const std::string asideBytes = Text(aside);
    // Only a torn tail is dropped; what is set aside is all the rest.
    Check(bytes.compare(0, keptBytes.size(), keptBytes) == 0);
    Check(asideBytes.empty() || keptBytes + asideBytes == bytes);
    {
        // Taken up again, the same runs, nothing more set aside.
        TKeptRuns again(path, kIdentity, 0, kRuns);
        Check(again.Next() == next);
        std::string rowsAgain;
        again.CopyRows([&rowsAgain](const std::string& run) { rowsAgain += run; });
        Check(rowsAgain == rows);
        Check(again.SetAsideNote().empty());
    }
    unlink(path.c_str());
    unlink(aside.c_str());
    return 0;
}
