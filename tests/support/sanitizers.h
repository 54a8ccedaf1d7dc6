// Whether the tests run under the sanitizers, whose runtime starts threads
// and hands out memory in the program itself, where the fault shim cannot
// reach: KRO_SANITIZED is then defined.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KRO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRO_SANITIZED 1
#endif
#endif
