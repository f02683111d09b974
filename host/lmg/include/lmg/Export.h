#pragma once

#if defined(LMG_BUILD)
#define LMG_API __attribute__((visibility("default")))
#else
#define LMG_API __attribute__((visibility("default")))
#endif
