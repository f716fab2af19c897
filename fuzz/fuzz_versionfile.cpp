// The update folder's "version.txt".
#include "FuzzInput.h"
#include "jobs/CheckVersion.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CheckVersion::Announcement a = CheckVersion::Parse(FuzzInput::Bytes(data, size));
    // Only an announcement that Parse marks valid must hold finite, non-negative versions and a
    // hash that is empty or 32 bytes, the length of a raw SHA-256 digest.
    if (a.valid) {
        FuzzInput::Require(std::isfinite(a.exeVersion) && a.exeVersion >= 0);
        FuzzInput::Require(std::isfinite(a.mdbVersion) && a.mdbVersion >= 0);
        FuzzInput::Require(a.sha256.isEmpty() || a.sha256.size() == 32);
    }
    // Compare gets every parse result, including invalid ones, so it must also survive them.
    CheckVersion check(1.18, 1, QStringLiteral("https://update.example"));
    check.Compare(a);
    return 0;
}
