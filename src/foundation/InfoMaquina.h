#pragma once
// Facts about the machine the program runs on: its name, its IPv4 address,
// its Windows version (always wvUnknown: the service runs on Linux) and a
// disk serial number.
//
// One shared instance (get), created on first use, never released; it keeps
// no state, so any thread may call any operation.
#include <string>

#include "platform/Objeto.h"

namespace tv {

// The Windows versions a machine may report, in this order.
enum class TWinVersion {
    wvUnknown, wvWin95, wvWin98, wvWin98SE, wvWinNT, wvWinME, wvWin2000, wvWinXP,
    wvWinServ2003, wvWinVista, wvWin7, wvWin8, wvWin8_1, wvWin10
};

class TInfoMaquina : public TObject {
public:
    static TInfoMaquina& get();

    // The host name, cut to 15 characters (the length of a NetBIOS computer
    // name, so a machine is named alike wherever the product reports it).
    std::string NomeMaquina() const;
    // First IPv4 address of the host name, "%d.%d.%d.%d"; "" when the name
    // does not resolve.
    std::string IPMaquina() const;
    TWinVersion GetWinVersion() const;
    // Serial number of the first fixed disk (SerialPrimeiroDiscoFixo on
    // /sys/block); when it has none, the root file system's identifier as
    // 8 upper-case hexadecimal digits (the start of its UUID, else its
    // statvfs id); "" when neither can be read.
    std::string SerialHD() const;

private:
    TInfoMaquina() = default;
};

// Serial of the first fixed disk listed in a /sys/block folder: disks in name
// order, without loop, RAM, zram, device-mapper and software-RAID devices,
// without removable ones and without ones that have no device behind them.
// Read from its serial file (virtio, NVMe) or the unit serial page
// (SCSI/SATA), blanks trimmed, at most 40 characters. "" when the first fixed
// disk has none.
std::string SerialPrimeiroDiscoFixo(const std::string& pPastaBlocos);
// The root file system's identifier as 8 upper-case hexadecimal digits: the
// start of the UUID of the device that holds "/", else its statvfs id; ""
// when neither can be read.
std::string SerialVolumeRaiz();

}  // namespace tv
