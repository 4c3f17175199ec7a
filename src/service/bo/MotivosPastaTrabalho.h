#pragma once
// The judgements of the work-folder rule (service/bo/RegraPastaTrabalho.h)
// on one folder of the path, each giving why the folder is refused and what
// to change, naming accounts and groups by their names. The walk holds the
// folders open and hands each one here with its state and ACLs.
//
// Plain functions; any thread may call them.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/AclArquivo.h"
#include "platform/DescritorArquivo.h"
#include "service/bo/RegraPastaTrabalho.h"

namespace tv {

// A folder of the path, held open, with what was read of it.
struct TNivelCaminho {
    TDescritorArquivo Pasta;
    struct stat Dados {};
    TAclArquivo Acl;
    std::string Caminho;  // with its links resolved
};

// The account's or group's name; its number when it has none.
std::string NomeDoUsuario(uid_t pUsuario);
std::string NomeDoGrupo(gid_t pGrupo);

// pNome in the folder pPasta.
std::string CaminhoAbaixo(const std::string& pPasta, const std::string& pNome);

// Why others could rename the name pNome (owned by pDonoNome) that the
// folder pPai holds: pPai is root's or the service's and nobody else may
// write in it, or it is their shared sticky folder and the name is theirs.
TMotivoPasta MotivoPastaAcima(const TNivelCaminho& pPai, const std::string& pNome, uid_t pDonoNome,
                              const TContasPastaTrabalho& pContas);

// Why the existing folder pPasta cannot be the work folder: its owner, who
// may write in it, and what its ACL and default ACL grant.
TMotivoPasta MotivoPastaExistente(const TNivelCaminho& pPasta, const TContasPastaTrabalho& pContas);

// Why a folder made in pPai cannot be the work folder for what it inherits:
// the default ACL of pPai, which becomes its own ACL and default ACL.
TMotivoPasta MotivoAclHerdada(const TNivelCaminho& pPai, const TContasPastaTrabalho& pContas);

// Whether pCaminho (links resolved, no trailing "/") is a folder of the
// system (RegraPastaTrabalho.h).
bool PastaDoSistema(const std::string& pCaminho);

// The tree in which other accounts or the system trust what they find and
// that holds pCaminho ("/home", "/var/spool", ...); "" when it lies in none
// or inside pPastaInstalacao.
std::string ArvoreConfiada(const std::string& pCaminho, const std::string& pPastaInstalacao);

}  // namespace tv
