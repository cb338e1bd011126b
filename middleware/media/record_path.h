#pragma once

// Naming and opening record files. Results are the record file's codes (media_results.h).

#include <filesystem>

#include "platform/files/files.h"

inline constexpr char RECORD_FILE_EXTENSION[] = ".tq8";

/// A GBK text from the platform or the page, fit to be part of a file name.
std::string NamePart(std::string_view gbk);

/// The code for an errno met while opening.
uint32_t ConvertErrorCode(int error);

/// Opens a regular file, and nothing else: a pipe or a device could block for ever. `flags` are open's.
uint32_t OpenRecordFile(const std::filesystem::path& path, int flags, CFileDescriptor& file);

/// Makes a new file. If the name is taken, `path` gets a number.
uint32_t CreateUnderFreeName(std::filesystem::path& path, CFileDescriptor& file);

/// Renames the file at `path` to `wanted`, with a number if that is taken. `path` always names the file.
uint32_t RenameToFreeName(std::filesystem::path& path, const std::filesystem::path& wanted);
