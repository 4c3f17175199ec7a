#pragma once
// TFuncoesMaquina: facts about this machine and its user, and a folder test.
// TFuncoes (Funcoes.h) inherits them.
//
// The answers come from the environment, the host name, the password
// database, /proc/meminfo, /proc/cpuinfo, /proc/stat, /etc/os-release,
// statvfs and /sys/block. There is no keyboard state for a service to
// change.
//
// State-free; any thread may call any function.
#include <cstdint>
#include <string>

namespace tv {

class TFuncoesMaquina {
public:
    // The environment's HOSTNAME and USER (LOGNAME when USER is unset); ""
    // when unset.
    static std::string RetornaNomeMaquina();
    static std::string RetornaNomeUsuarioMaquina();
    // The host name, at most 15 characters (TInfoMaquina::NomeMaquina).
    static std::string NomeComputador();
    // Name of the user the process runs as (effective user id), at most 249
    // characters; "" when the password database does not know it.
    static std::string UsuarioLogadoWindows();
    // First IPv4 address of the host name (TInfoMaquina::IPMaquina); "" when
    // it does not resolve.
    static std::string RetornaIPLocalMaquina();
    // The folder of the system's C library as this process loaded it (the
    // place of the system's shared libraries), with a trailing "/".
    static std::string PathSystem();
    // Total memory and memory in use (total minus available), each in
    // megabytes (1,048,576 bytes), from /proc/meminfo. Raise Exception
    // "Falha ao obter a informação sobre a memória total." / "... usada."
    // when it cannot be read.
    static int32_t RetornaTotalMemoriaRAMEmMegabytes();
    static int32_t RetornaUsoMemoriaRAMEmMegabytes();
    // The "model name" of the first processor in /proc/cpuinfo; "" when there
    // is none; "Erro ao obter informações da CPU" when the file cannot be
    // read.
    static std::string RetornaModeloCPU();
    // PRETTY_NAME of /etc/os-release (or /usr/lib/os-release); "Não foi
    // possível obter o nome do sistema operacional" when it has none;
    // "Erro: " + the reason when neither file can be read.
    static std::string RetornaSistemaOperacionalMaquina();
    // Percentage of processor time in use over all processors, measured
    // between two readings of /proc/stat 200 ms apart (the pause goes
    // through the process clock); 0 when nothing was counted between them.
    // Raises Exception "Erro: " + the reason when /proc/stat cannot be read.
    static int32_t RetornaPorcetagemUsoCPU();
    // The root file system's identifier, 8 upper-case hexadecimal digits;
    // "" when it cannot be read.
    static std::string SerialVolume();
    // Serial number of the first fixed disk, at most 20 characters; "" when
    // it has none.
    static std::string SerialSmart();
    // SerialSmart, or SerialVolume when that is empty.
    static std::string SerialNumHd();
    // A service has no keyboard: does nothing.
    static void LigaDesligaCapsLock(bool pLigar);
    // True when the folder does not exist (or is not a folder) or holds
    // nothing.
    static bool ValidaDiretorioVazio(const std::string& pCaminhoDir);
};

}  // namespace tv
