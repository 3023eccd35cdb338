// Plugs the KUV reader and writer into the sound format dispatch.
#pragma once

namespace vz {

// Every host calls this once at start-up, before the first file is opened.
void InstallKUVFormat();

}  // namespace vz
