// ORVALIS_ASAN is defined in a build with AddressSanitizer, whose reserved
// address space and quarantine make limits on memory meaningless there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ORVALIS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALIS_ASAN 1
#endif
#endif

// Why a test that runs out of memory under a limit is left out there.
inline constexpr char kNoAddressLimitUnderAsan[] =
    "AddressSanitizer reserves terabytes of address space, so no limit on it can be set";
