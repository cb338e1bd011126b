#pragma once

// The texts that the device tree reads and writes; docs/scripting/sarnex.md gives their grammar.
// Everything is GBK unless it says otherwise.

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/device_tree/model/node_record.h"

/// What lies between the first `open` and the next `close`.
std::optional<std::string_view> ExtractBetween(std::string_view source, char open, char close);

/// Reads "0x" or "0X" and at least one hexadecimal digit; a value beyond 32 bits wraps.
std::optional<uint32_t> ParseHexNumber(std::string_view text);

/// Local time to the millisecond, as 17 digits: the name of a new group.
std::string MakeTimeStamp17(std::chrono::system_clock::time_point time);

/// The same with the milliseconds padded to six digits: the ID of a new group.
std::string MakeTimeStamp20(std::chrono::system_clock::time_point time);

/// Letters, digits, '_', blanks and double-byte characters other than punctuation.
bool IsValidGroupName(std::string_view name);

/// The search rule: "abc*" begins with, "*abc" ends with, "*abc*" and "abc" contain.
bool MatchesCondition(std::string_view name, std::string_view condition);

/// A record with these texts, each cut to its field.
TreeNodeRecord MakeRecord(std::string_view id, std::string_view parentId, std::string_view name, int nodeType);

struct NodeList {
    std::vector<TreeNodeRecord> records;  ///< of a refused text, those before the fault
    bool accepted = false;
};

NodeList ReadDeviceList(std::string_view text, int platID);
NodeList ReadMyGroupText(std::string_view text);

/// Empty for no records.
std::string WriteMyGroupText(const std::vector<TreeNodeRecord>& records);

struct LabelKey {
    std::string_view key;  ///< with its colon
    std::string& label;
};

/// Takes labels from a localisation text (UTF-8, "key:value|key:value"). False at the first key that is
/// missing; the labels from there on stay as they were.
bool ReadLabels(std::string_view text, std::initializer_list<LabelKey> keys);
