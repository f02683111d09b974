#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Registry and file set-up for the tests, written with plain Win32 calls
// independently of the code under test.

// The viewer's App Paths entry, written out rather than taken from the code under test.
const std::string kViewerAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\lumora.exe";

void CreateKey(HKEY root, const std::string& key);
// A key whose name the ANSI code page may not show.
void CreateWideKey(HKEY root, const std::wstring& key);
// Makes root\key a registry link to targetRoot\target (created when missing).
void CreateLinkKey(HKEY root, const std::string& key, HKEY targetRoot, const std::string& target);
// Sets a REG_SZ value (nullptr: the key's default value), creating the key.
void SetStringValue(HKEY root, const std::string& key, const char* name, const std::string& value, DWORD type = REG_SZ);
// Whether the key exists; a link counts as itself, not as what it leads to.
bool KeyExists(HKEY root, const std::string& key);
// The string value, or "<none>" when the key or value is missing.
std::string StringValue(HKEY root, const std::string& key, const char* name);
std::vector<std::string> SubkeyNames(HKEY root, const std::string& key);
// Removes the key and its subtree, links themselves rather than what they lead to.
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

// What the call wrote to the standard output (carriage returns dropped).
std::string CapturedStandardOutput(const std::function<void()>& call);
