// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the first source of this library lands; delete it then.
namespace kv { void AcquisitionWorkspacePlaceholder() {} }
