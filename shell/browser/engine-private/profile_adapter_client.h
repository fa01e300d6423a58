#pragma once

// The engine's private download header (Qt WebEngine 6.4.2) includes this
// internal header, which the engine's development packages do not ship, for
// one name: the type of a parameter passed by reference to a function that
// this program never calls. Declaring that name is all it needs; nothing of
// the engine's own class is used here.
namespace QtWebEngineCore {
class ProfileAdapterClient
{
public:
    struct DownloadItemInfo;
};
} // namespace QtWebEngineCore
