/*
 * Writes the rows of the parts, in the order given, as one output, then commits it with the whole
 * study's identity and status.
 */
#include "study/join.h"

#include "study/study.h"
#include "study/sweep_identity.h"

#include <atomic>

void WriteJoinedStudy(const TStudyDescription& study, const std::vector<std::string>& partRows, bool failed,
                      const std::vector<std::string>& commandLine)
{
    // Reset to part 1 of 1, the copy gives the files, header and identity of the whole study.
    TStudyDescription whole = study;
    whole.Part = 1;
    whole.Parts = 1;
    const std::atomic<bool> stop{false};
    TStudyFiles files(whole, &stop, [](const std::string&) {});
    const std::string header = StudyOutputHeader(whole);
    files.Output.Write(header);
    for (const std::string& rows : partRows)
        files.Output.Write(rows);
    CommitStudyFiles(files, whole, header, commandLine, SweepIdentity(whole), failed ? esRunFailed : esSuccess, stop);
}
