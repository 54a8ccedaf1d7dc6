// File names split at their last slash.
#pragma once

#include <string>
#include <string_view>

// The name without its folders: what follows the last slash.
inline std::string_view baseName(std::string_view name)
{
    const std::string_view::size_type slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The folders of the name, up to and with the last slash; empty when there
// is no slash.
inline std::string_view folderPart(std::string_view name)
{
    const std::string_view::size_type slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

// The file name in folder: the name alone for the current folder ("." or
// empty), else the folder, one slash and the name.
inline std::string pathIn(const std::string& folder, std::string_view name)
{
    if (folder.empty() || folder == ".")
        return std::string(name);
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += name;
    return path;
}
