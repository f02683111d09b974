/*
 * Gives what it marks default visibility, so it stays exported under -fvisibility=hidden.
 */
#pragma once
#define LMKUTILS_API __attribute__((visibility("default")))
