#include "cli/RunPlan.h"

#include <map>
#include <system_error>
#include <tuple>

#include "core/files/FileNames.h"
#include "core/files/PlatformFile.h"

namespace vorlane::cli {

namespace fs = std::filesystem;

namespace {

// Where a result lands: its folder by identity where the folder is there, so
// that "out" and "./out" are one, and its name.
using CResultKey = std::tuple<platform::SFileIdentity, std::string, std::string>;

CResultKey KeyOf(const fs::path& folder, const std::string& name) {
    std::error_code error;
    const auto status = platform::StatNoFollow(folder.empty() ? fs::path(".") : folder, error);
    if (status && status->type == platform::EFileType::Folder) {
        return {status->identity, {}, name};
    }
    return {{}, fs::absolute(folder, error).lexically_normal().native(), name};
}

bool Exists(const fs::path& folder, const std::string& name) {
    std::error_code error;
    // A folder that cannot be looked into shows itself when the result is written.
    return platform::StatNoFollow(folder / name, error).has_value();
}

// Beside a file that has no folder (a pipe, a descriptor) nothing can be put.
bool HasAFolder(const fs::path& file) {
    if (platform::ReachedThroughDescriptor(file)) {
        return false;
    }
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    return error || !fs::exists(status) || fs::is_regular_file(status) || fs::is_directory(status);
}

class CPlanner {
  public:
    explicit CPlanner(const SRipSettings& settings) : m_settings(settings) {}

    SFilePlan Plan(const fs::path& file) {
        SFilePlan plan;
        plan.file = file;
        plan.names = ResultNamesFor(file, m_settings.outputFolder, m_settings.render);
        plan.makeAudio = m_settings.render.has_value();
        const std::string shown = ShownName(file);
        if (!m_settings.outputFolder && !HasAFolder(file)) {
            Refuse(plan, shown +
                             ": it is not a file in a folder (a named pipe, a device or a "
                             "descriptor such as /dev/stdin), so it needs --output-dir for "
                             "its results");
            return plan;
        }
        if (plan.makeAudio && plan.names.audio == plan.names.midi) {
            Refuse(plan, shown + ": its ripped copy and its render would both be named " +
                             ShownName(plan.names.midi) + "; nothing is made of it");
            return plan;
        }
        Claim(plan, plan.names.midi, plan.makeMidi, shown);
        if (plan.makeAudio) {
            Claim(plan, plan.names.audio, plan.makeAudio, shown);
        }
        return plan;
    }

  private:
    static void Refuse(SFilePlan& plan, std::string why) {
        plan.makeMidi = false;
        plan.makeAudio = false;
        plan.refusals.push_back(std::move(why));
    }

    // Takes a result name for this file, unless a file or an earlier file of
    // the run has it.
    void Claim(SFilePlan& plan, const std::string& name, bool& make, const std::string& shown) {
        const auto [taken, inserted] = m_claimed.emplace(KeyOf(plan.names.folder, name), shown);
        if (!inserted) {
            make = false;
            plan.refusals.push_back(shown + ": its result " + ShownName(name) +
                                    " would also be that of " + taken->second +
                                    ", which comes first; it is not made");
        } else if (Exists(plan.names.folder, name)) {
            make = false;
            plan.refusals.push_back(shown + ": " + AlreadyExists(plan.names.folder, name));
        }
    }

    const SRipSettings& m_settings;
    std::map<CResultKey, std::string> m_claimed;  // by whom, as shown
};

}  // namespace

std::vector<SFilePlan> PlanRun(const std::vector<fs::path>& files, const SRipSettings& settings) {
    CPlanner planner(settings);
    std::vector<SFilePlan> plans;
    plans.reserve(files.size());
    for (const fs::path& file : files) {
        plans.push_back(planner.Plan(file));
    }
    return plans;
}

std::string AlreadyExists(const fs::path& folder, const std::string& name) {
    return ShownName(name) + " already exists in " + QuotedFolder(folder) +
           " and was left as it is";
}

}  // namespace vorlane::cli
