// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetList.h"

#include <algorithm>

namespace presets {

namespace {

// ASCII letters without regard to case, as the store matches names; other bytes as they are.
bool CaselessLess(const std::string& a, const std::string& b)
{
    // Maps "A".."Z" onto "a".."z" by arithmetic, so the order does not depend on the locale. The
    // cast to unsigned char at the call makes bytes above 127 sort after the ASCII ones instead of
    // coming out negative.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [&lower](char x, char y) {
            return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
        });
}

} // namespace

std::vector<PresetEntry> ListPresets(const platform::SettingsStore& store)
{
    std::vector<std::string> stored = store.ValueNames(kPresetSection);
    // Stable, so names that differ only in the case of their letters keep the order in which the
    // store gave them.
    std::stable_sort(stored.begin(), stored.end(), CaselessLess);
    std::vector<PresetEntry> entries;
    for (const engine::SuggestedPreset& suggested : engine::SuggestedPresets()) {
        const bool shadowed = std::ranges::any_of(stored, [&suggested](const std::string& name) {
            return engine::SamePresetName(name, suggested.Name);
        });
        if (!shadowed) {
            // The entry points at the suggested preset instead of copying it, so the list it comes
            // from must outlive the entry.
            entries.push_back({std::string(suggested.Name), &suggested, {}});
        }
    }
    for (std::string& name : stored) {
        // Read before the name is moved into the entry, since the store is asked by that name.
        std::string text = store.ReadString(kPresetSection, name, "");
        entries.push_back({std::move(name), nullptr, std::move(text)});
    }
    return entries;
}

std::optional<PresetEntry> FindPreset(const platform::SettingsStore& store, const std::string& name)
{
    // Searching the finished list, not the store, carries over its rule that a stored preset hides
    // the suggested one of the same name.
    std::vector<PresetEntry> entries = ListPresets(store);
    const auto found = std::ranges::find_if(entries, [&name](const PresetEntry& entry) {
        return engine::SamePresetName(entry.Name, name);
    });
    if (found == entries.end()) {
        return std::nullopt;
    }
    return std::move(*found);
}

// numbers is a copy, so the caller's own stay untouched. A stored "3,5" gives pass count 3 and
// pass 1's shoulders 5, with the remaining detection numbers as passed in.
std::optional<PresetNumbers>
EntryNumbers(const PresetEntry& entry, std::int32_t sampleRate, PresetNumbers numbers)
{
    if (entry.Suggested != nullptr) {
        numbers.PassCount = entry.Suggested->PassCount;
        numbers.Passes = engine::ScaledPasses(*entry.Suggested, sampleRate);
        numbers.Restoration = ChoicesOf(entry.Suggested->Restoration);
        return numbers;
    }
    if (entry.Stored.empty()) {
        return std::nullopt;
    }
    ReadPreset(entry.Stored, numbers);
    return numbers;
}

} // namespace presets
