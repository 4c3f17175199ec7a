#pragma once
// The POSIX access control lists of a file or folder, and whether an account
// may reach it by the system's own rule.
//
// An ACL lives beside the mode bits: named entries give other accounts and
// groups rights the mode bits do not show (with named entries the mode's
// group bits show the ACL's mask, not the owning group's rights), and a
// folder's default ACL is copied onto everything made in it. A folder is
// judged by what it grants, so the entries are read as the system keeps
// them.
//
// The ACLs are read through a descriptor already held (one opened O_PATH is
// enough), never by the file's name, which another account could have
// renamed since. A file system without ACLs gives the mode bits as the
// three base entries and no default ACL.
//
// Plain functions; any thread may call them.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace tv {

// The rights of an entry, as in the mode bits.
inline constexpr unsigned AclLe = 4;
inline constexpr unsigned AclGrava = 2;
inline constexpr unsigned AclExecuta = 1;

struct TEntradaAcl {
    enum class TTipo { Dono, Usuario, GrupoDono, Grupo, Mascara, Outros };
    TTipo Tipo = TTipo::Outros;
    uint32_t Id = 0;         // the user or group of a named entry (Usuario, Grupo)
    unsigned Direitos = 0;   // AclLe | AclGrava | AclExecuta
};

struct TAclArquivo {
    std::vector<TEntradaAcl> Acesso;  // the base entries at least
    std::vector<TEntradaAcl> Padrao;  // empty when the folder has no default ACL
};

// Reads both ACLs of the file open at pDescritor. False, with errno set,
// when they cannot be read.
bool LeAclDescritor(int pDescritor, TAclArquivo& pAcl);

// The rights an entry of pEntradas really gives: a named entry's and the
// owning group's as the mask (when there is one) lets them.
unsigned DireitosEfetivos(const std::vector<TEntradaAcl>& pEntradas, const TEntradaAcl& pEntrada);

// Whether the account pUsuario, member of pGrupos, has every right of
// pDireitos on the file with the state pDados and the access ACL pAcesso,
// by the system's check: the owner's entry for its owner, else its named
// entry, else the owning group's and named groups' entries it belongs to,
// else the others' entry. Root has every right.
bool ContaAlcanca(const struct stat& pDados, const std::vector<TEntradaAcl>& pAcesso, uid_t pUsuario,
                  const std::vector<gid_t>& pGrupos, unsigned pDireitos);

}  // namespace tv
