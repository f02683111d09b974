#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Registry and file set-up for the tests, written with plain Win32 calls
// independently of the code under test.

void CreateKey(HKEY root, const std::string& key);
// Sets a REG_SZ value (nullptr: the key's default value), creating the key.
void SetStringValue(HKEY root, const std::string& key, const char* name, const std::string& value,
                    DWORD type = REG_SZ);
bool KeyExists(HKEY root, const std::string& key);
std::vector<std::string> SubkeyNames(HKEY root, const std::string& key);
void RemoveKey(HKEY root, const std::string& key);

// Creates the file and any missing folders on its way.
void WriteFile(const std::string& path, const std::string& text = "x");
void MakeFolders(const std::string& path);
bool Exists(const std::string& path);
// Removes a test folder completely (read-only files too), not following links.
void RemoveTree(const std::string& path);
// The entry names of a folder in the order a file search returns them, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);

// What FormatMessageA gives for a system error code.
std::string ErrorText(DWORD code);
