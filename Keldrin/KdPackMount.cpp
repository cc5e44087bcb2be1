/*
 * Mounts one pack through the core's pak-file interface on the first Acquire and unmounts it when
 * Release brings the count to zero. Acquire while mounted changes nothing, so a single Release
 * unmounts. A failed mount leaves the count at 0, and Release then does nothing.
 */
#include "KdPackMount.h"
#include "KdWarpServices.h"
#include "vlx/IVLPakFile.h"

namespace vlx {

namespace {

IVLPakFile* Packs()
{
    KdWarpServices* services = KdWarpServices::Instance();
    return services ? QueryInterfaceT<IVLPakFile>(services->Core()) : nullptr;
}

} // namespace

void KdPackMount::Acquire()
{
    if (count_ != 0) return;
    IVLPakFile* packs = Packs();
    if (!packs) return;
    const int handle = packs->Mount(packPath_);
    if (handle == 0) return;
    handle_ = handle;
    count_ = 1;
}

void KdPackMount::Release()
{
    if (count_ <= 0) return;
    if (--count_ > 0) return;
    if (IVLPakFile* packs = Packs()) packs->Unmount(handle_);
    handle_ = 0;
}

} // namespace vlx
