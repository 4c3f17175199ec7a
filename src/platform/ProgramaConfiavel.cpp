/*
 * Decides whether a program file may be run, by looking at who owns and who may write each entry
 * on its resolved path. The path is resolved first, then the file is checked, then each folder
 * upward until "/", and the first problem found ends the check with a message. Acceptance is set
 * only after the whole walk, while a missing file keeps the result's initial state, Ausente.
 */
#include "platform/ProgramaConfiavel.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/DescritorArquivo.h"

namespace tv {

namespace {

std::string NomeUsuario(uid_t pUid) {
    // getpwuid_r puts the strings that dados points to in this buffer, so the name is copied into
    // a std::string before the buffer goes away.
    std::vector<char> buffer(16384);
    passwd dados{};
    passwd* achado = nullptr;
    // The call also returns 0 when no such user exists, leaving achado null, so both are tested.
    // An account without an entry is then shown by its number alone.
    if (::getpwuid_r(pUid, &dados, buffer.data(), buffer.size(), &achado) == 0 && achado)
        return std::string(achado->pw_name) + " (uid " + std::to_string(pUid) + ")";
    return "de uid " + std::to_string(pUid);
}

std::string Permissoes(mode_t pModo) {
    char texto[8];
    // The mask drops the file type bits: mode 0100664 is written as "0664". Four octal digits at
    // most remain, which fit the buffer with their NUL.
    std::snprintf(texto, sizeof texto, "%04o", static_cast<unsigned>(pModo & 07777));
    return texto;
}

TProgramaConfiavel Recusa(std::string pMotivo) {
    TProgramaConfiavel resultado;
    resultado.Situacao = TProgramaConfiavel::TSituacao::Recusado;
    resultado.Motivo = std::move(pMotivo);
    return resultado;
}

// The effective user is compared, not the real one, since it is the one whose rights file access
// uses.
bool DonoAceito(uid_t pDono) { return pDono == 0 || pDono == ::geteuid(); }

// What keeps the entry pCaminho (pPasta: a folder above the program) from
// being trusted; empty when nothing does.
std::string Problema(const std::string& pCaminho, const struct stat& pDados, bool pPasta) {
    const std::string nome = pPasta ? "a pasta " + pCaminho : "o arquivo " + pCaminho;
    if (!DonoAceito(pDados.st_uid))
        return nome + " pertence ao usuário " + NomeUsuario(pDados.st_uid) +
               "; só são executados programas do root ou do usuário do serviço, " + NomeUsuario(::geteuid());
    // The owner has already been accepted here, so the owner's own write bit does not matter; only
    // the group and other bits do. Mode 0755 passes and 0775 goes on to the sticky folder case.
    if ((pDados.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
    // Others may write in a sticky folder of root, but not rename or remove
    // the entries of root or of the service's user that lie in it.
    if (pPasta && (pDados.st_mode & S_ISVTX) && pDados.st_uid == 0) return {};
    return nome + " pode ser alterad" + (pPasta ? "a" : "o") + " por outros usuários (permissões " +
           Permissoes(pDados.st_mode) + ")";
}

}  // namespace

TProgramaConfiavel VerificaProgramaConfiavel(const std::string& pCaminho) {
    TProgramaConfiavel resultado;
    if (pCaminho.empty()) {
        resultado.Motivo = "nenhum caminho informado";
        return resultado;
    }
    // Refused before realpath, which would otherwise resolve a relative path against the current
    // folder.
    if (pCaminho.front() != '/') return Recusa("o caminho " + pCaminho + " não é absoluto");
    // With a null second argument realpath allocates the result with malloc, hence std::free as
    // the deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolvido(::realpath(pCaminho.c_str(), nullptr), &std::free);
    if (!resolvido) {
        // errno is saved at once, because building the messages below may change it.
        const int erro = errno;
        // ENOTDIR means a component before the last is not a folder, so it counts as absence just
        // like ENOENT. Other errors, such as a folder that may not be searched, are a refusal.
        if (erro == ENOENT || erro == ENOTDIR) {
            resultado.Motivo = "o arquivo " + pCaminho + " não existe";
            return resultado;
        }
        return Recusa("o caminho " + pCaminho + " não pode ser lido: " + DescricaoErro(erro));
    }
    const std::string caminho = resolvido.get();
    struct stat dados {};
    // caminho has no links left, so lstat describes the file itself. A link put there since the
    // resolution would be seen as a link and refused as not a regular file.
    if (::lstat(caminho.c_str(), &dados) != 0)
        return Recusa("o arquivo " + caminho + " não pode ser lido: " + ErroDoSistema());
    if (!S_ISREG(dados.st_mode)) return Recusa(caminho + " não é um arquivo comum");
    if (std::string problema = Problema(caminho, dados, false); !problema.empty()) return Recusa(problema);
    // Every folder above it, from its own up to "/".
    for (std::string pasta = caminho; pasta != "/";) {
        const size_t barra = pasta.rfind('/');
        // For "/opt/fb/gbak" the walk visits "/opt/fb", "/opt" and "/". A slash at position 0
        // needs its own case: cutting there would leave an empty text, and the loop would never
        // meet its end condition "/".
        pasta = barra == 0 ? "/" : pasta.substr(0, barra);
        if (::lstat(pasta.c_str(), &dados) != 0)
            return Recusa("a pasta " + pasta + " não pode ser lida: " + ErroDoSistema());
        if (std::string problema = Problema(pasta, dados, true); !problema.empty()) return Recusa(problema);
    }
    // Reached only when the file and every folder passed. The caller gets the resolved path, not
    // the configured one, because the checks were made on that path.
    resultado.Situacao = TProgramaConfiavel::TSituacao::Aceito;
    resultado.Caminho = caminho;
    return resultado;
}

}  // namespace tv
