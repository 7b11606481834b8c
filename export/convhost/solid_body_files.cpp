/*
 * Loads a shipped solid body from its file and afterwards deletes that file if it passes every
 * test for a sender's temporary file.
 */
#include "export/convhost/solid_body_files.h"

#include "export/modelfeed/qvx_zarn_file.h"
#include "platform/solidkit/iw_brep.h"
#include "platform/zarnutil/utf.h"

#include <regex>
#include <system_error>

namespace fs = std::filesystem;

namespace Convhost {

namespace {
fs::path ToPath(std::u16string_view text) {
    return fs::path(ZarnSDK::Util::Utf16ToUtf8(text));
}
} // namespace

bool IsSenderTemporaryBodyFile(const fs::path& file, const fs::path& exportFolder) {
    // The whole name must match: "QVX_interm_12.iwbrep" passes, "QVX_interm_12.iwbrep.bak" does
    // not.
    static const std::regex kTemporaryName("QVX_interm_[0-9]+\\.iwbrep");
    if (exportFolder.empty() || !std::regex_match(file.filename().string(), kTemporaryName))
        return false;
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link is refused even when it points to a
    // regular file.
    if (!fs::is_regular_file(fs::symlink_status(file, ec)))
        return false;
    const fs::path folder = fs::canonical(exportFolder, ec);
    if (ec)
        return false;
    // Comparing canonical parents makes differently spelled paths equal and refuses a file in a
    // subfolder.
    const fs::path parent = fs::canonical(fs::absolute(file, ec).parent_path(), ec);
    return !ec && parent == folder;
}

std::shared_ptr<IwBrep> LoadShippedBodyFile(std::u16string_view path, std::u16string_view exportFolder,
                                            std::string& problem) {
    IwContext& context = *QVX::QvxZarnFile::GetContext();
    auto body = std::make_shared<IwBrep>(context);
    const IwStatus status = body->ReadFromFile(context, path, 0, 1);

    const fs::path file = ToPath(path);
    // Deletion comes before the status check, so a temporary file that could not be read is
    // removed as well.
    if (IsSenderTemporaryBodyFile(file, ToPath(exportFolder))) {
        std::error_code ec;
        fs::remove(file, ec);
    }
    if (status != IW_SUCCESS) {
        problem = "cannot read the solid body file \"" + file.string() + "\" (kit status " +
                  std::to_string(static_cast<int>(status)) + ")";
        return nullptr;
    }
    return body;
}

} // namespace Convhost
