// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchPlan.h"

#include "cli/Messages.h"

#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace cli {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// Identifies a file by device and inode. stat follows symbolic links, so a link and its target get
// the same id, as do two hard links. Empty when stat fails, as it does for a target that does not
// exist yet.
std::optional<FileId> IdOf(const std::string& path)
{
    struct stat info
    {
    };

    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileId{info.st_dev, info.st_ino};
}

} // namespace

BatchPlan PlanBatch(const std::vector<std::string>& sources, const std::string& directory)
{
    BatchPlan plan;
    std::map<std::string, std::size_t> byTarget; // target name -> index of its item
    std::map<FileId, std::size_t> bySourceFile;  // an existing source's file -> its first item
    for (const std::string& source : sources) {
        const std::filesystem::path name = std::filesystem::path(source).filename();
        // "music/" has an empty last component, and "." and ".." name folders, so none of these
        // can give a target its file name.
        if (name.empty() || name == "." || name == "..") {
            plan.error = messages::Format(messages::kBatchNoFileName, {source});
            return plan;
        }
        BatchItem item{source, (std::filesystem::path(directory) / name).string()};
        // The index stored is the one the item gets from push_back below. If the target is taken,
        // emplace leaves the earlier entry alone and clash leads to it: a/x.wav and b/x.wav into
        // out both give out/x.wav.
        const auto [clash, isNew] = byTarget.emplace(item.target, plan.items.size());
        if (!isNew) {
            plan.error = messages::Format(messages::kBatchSameName,
                                          {plan.items[clash->second].source, source, item.target});
            return plan;
        }
        if (const auto id = IdOf(source)) {
            bySourceFile.emplace(*id, plan.items.size());
        }
        plan.items.push_back(std::move(item));
    }
    // Sources may name one file twice under other names: reading it twice is harmless.
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        // This needs its own loop after all sources are known, since a target may be the file of a
        // source later in the list.
        BatchItem& item = plan.items[i];
        const auto targetId = IdOf(item.target);
        const auto sourceId = IdOf(item.source);
        // Equal names count even when stat fails; the ids catch one file reached by different
        // paths.
        item.targetIsSource =
            item.target == item.source || (targetId && sourceId && *targetId == *sourceId);
        // A target that does not exist cannot be a source's file, and an item's own source must
        // not be reported as another's.
        if (!targetId || item.targetIsSource) {
            continue;
        }
        if (const auto other = bySourceFile.find(*targetId); other != bySourceFile.end()) {
            plan.error =
                messages::Format(messages::kBatchTargetIsAnotherSource,
                                 {item.source, item.target, plan.items[other->second].source});
            return plan;
        }
    }
    return plan;
}

} // namespace cli
