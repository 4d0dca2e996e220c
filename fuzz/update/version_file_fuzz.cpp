// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the version file on the update server, fetched through the
// program's own download path (a file URL, so no network): the check ends in "newer"
// or "not newer", never in an error, takes the first non-empty line as the version, a
// checksum only when the second line gives a proper one, and calls it newer exactly
// when its numbers are greater than the program's.
#include <QRegularExpression>
#include <QUrl>

#include "fuzz/fuzz_support.h"
#include "update/product_version.h"
#include "update/version_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv;
  fuzz::EnsureApplication();
  const QString file = fuzz::WriteFile(QStringLiteral("version.txt"), fuzz::Bytes(data, size));
  TVersionHandler h;
  h.VersionFileURL = QUrl::fromLocalFile(file).toString();
  h.SetBuildVersion(QStringLiteral("3.1.0.12"));
  const TNewVersionResult r = h.NewVersion();
  KV_FUZZ_CHECK(r != nvrError);
  const QString server = h.VersionOnServer();
  KV_FUZZ_CHECK(server == server.trimmed() && !server.contains(QLatin1Char('\n')) &&
                !server.contains(QLatin1Char('\r')));
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  const QString sha = h.ExpectedSha256();
  KV_FUZZ_CHECK(sha.isEmpty() || hex.match(sha).hasMatch());
  const auto theirs = SplitVersion(server), mine = SplitVersion(h.BuildVersion());
  for (int n : theirs) KV_FUZZ_CHECK(n >= 0);
  KV_FUZZ_CHECK((r == nvrTrue) == (!server.isEmpty() && theirs > mine));
  return 0;
}
