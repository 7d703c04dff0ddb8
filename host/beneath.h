// Opening what lies beneath a folder handle without ever leaving it: the journal folder is shared,
// and anyone who writes it can plant a link to any other file or folder.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarnvale {

// The reason given for an entry whose path leads out of the journal folder.
inline constexpr const char* LINK_OUTSIDE = "a link to outside the journal folder";
// Where the kernel cannot confine a lookup, no link is followed at all.
inline constexpr const char* LINK_NOT_FOLLOWED = "a link, which this system cannot follow safely";

// Opens `relative` (no leading '/', no "..") beneath the folder `dirfd`: links that stay inside are
// followed, links that lead outside (absolute ones included) and /proc's magic links are refused
// with EXDEV or ELOOP. Where openat2 is missing, every link on the way is refused with ELOOP.
// The descriptor, or minus the errno.
int open_beneath(int dirfd, const std::string& relative, int flags, mode_t mode = 0);

// The plain reason for an errno from open_beneath: a link's, or the I/O error text.
std::string beneath_error_text(int err);

// Whether lookups beneath a folder are confined by the kernel (openat2) here.
bool confined_lookups();

namespace testing {
// Makes open_beneath walk the path itself, as on a kernel without openat2.
void force_component_walk(bool on);
}  // namespace testing

}  // namespace tarnvale
