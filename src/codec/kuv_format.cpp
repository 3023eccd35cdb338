// The KUV entries of the format dispatch.
#include "codec/kuv_format.h"

#include "codec/kuv_blocks.h"
#include "codec/kuv_container.h"
#include "codec/kuv_seek.h"
#include "sound/dispatch.h"

namespace vz {

void InstallKUVFormat() {
  InstallFormat(kTypeKUV,
                {ReadKUVHeader, ReadKUVBlock, WriteKUVHeader, WriteKUVBlock, SeekKUVFrame});
}

}  // namespace vz
