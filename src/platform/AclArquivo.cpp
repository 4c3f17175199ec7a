/*
 * Turns the system's opaque ACLs into plain vectors of entries and answers access questions from
 * those vectors alone. LeAclDescritor stats the descriptor, then fills one list per ACL type
 * through LeAclDoTipo and EntradasDaAcl; ContaAlcanca later takes the stat data and the access
 * list back and applies the mask through DireitosEfetivos. The checks make no system call, so an
 * answer is only as recent as the data handed in.
 */
#include "platform/AclArquivo.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace tv {

namespace {

using TTipoAcl = TEntradaAcl::TTipo;

// The entries of pAcl; false when one cannot be read.
bool EntradasDaAcl(acl_t pAcl, std::vector<TEntradaAcl>& pEntradas) {
    acl_entry_t entrada;
    for (int id = ACL_FIRST_ENTRY;; id = ACL_NEXT_ENTRY) {
        const int achou = acl_get_entry(pAcl, id, &entrada);
        // libacl answers 1 for an entry, 0 past the last one and -1 on failure, so only 0 ends the
        // walk as a success.
        if (achou <= 0) return achou == 0;
        acl_tag_t marca;
        acl_permset_t direitos;
        if (acl_get_tag_type(entrada, &marca) != 0 || acl_get_permset(entrada, &direitos) != 0) return false;
        TEntradaAcl lida;
        switch (marca) {
            case ACL_USER_OBJ: lida.Tipo = TTipoAcl::Dono; break;
            case ACL_USER: lida.Tipo = TTipoAcl::Usuario; break;
            case ACL_GROUP_OBJ: lida.Tipo = TTipoAcl::GrupoDono; break;
            case ACL_GROUP: lida.Tipo = TTipoAcl::Grupo; break;
            case ACL_MASK: lida.Tipo = TTipoAcl::Mascara; break;
            default: lida.Tipo = TTipoAcl::Outros; break;
        }
        // Only named entries carry a qualifier; the others keep Id 0. libacl allocates it, so the
        // number is copied out before it is freed.
        if (marca == ACL_USER || marca == ACL_GROUP) {
            void* qualificador = acl_get_qualifier(entrada);
            if (!qualificador) return false;
            lida.Id = marca == ACL_USER ? *static_cast<uid_t*>(qualificador) : *static_cast<gid_t*>(qualificador);
            acl_free(qualificador);
        }
        // Compared with 1 because a failure gives -1, which a plain truth test would take as a
        // right granted.
        lida.Direitos = (acl_get_perm(direitos, ACL_READ) == 1 ? AclLe : 0) |
                        (acl_get_perm(direitos, ACL_WRITE) == 1 ? AclGrava : 0) |
                        (acl_get_perm(direitos, ACL_EXECUTE) == 1 ? AclExecuta : 0);
        pEntradas.push_back(lida);
    }
}

// The ACL of type pTipo of the file /proc/self/fd/N names: the open file
// itself, whatever its name is now.
bool LeAclDoTipo(const std::string& pCaminho, acl_type_t pTipo, const struct stat& pDados,
                 std::vector<TEntradaAcl>& pEntradas) {
    acl_t acl = acl_get_file(pCaminho.c_str(), pTipo);
    if (!acl) {
        if (errno != ENOTSUP) return false;
        // No ACLs on this file system: the mode bits are all there is.
        if (pTipo == ACL_TYPE_DEFAULT) return true;
        // Mode 0640 gives 6 (AclLe | AclGrava) to the owner, 4 to the group and 0 to the others;
        // the & 7 also drops the file type bits above.
        const unsigned modo = pDados.st_mode;
        pEntradas = {{TTipoAcl::Dono, 0, (modo >> 6) & 7u},
                     {TTipoAcl::GrupoDono, 0, (modo >> 3) & 7u},
                     {TTipoAcl::Outros, 0, modo & 7u}};
        return true;
    }
    const bool lida = EntradasDaAcl(acl, pEntradas);
    // acl_free may change errno, and the caller is promised the reading's own.
    const int erro = errno;
    acl_free(acl);
    errno = erro;
    return lida;
}

bool NaLista(const std::vector<gid_t>& pGrupos, uint32_t pGrupo) {
    return std::find(pGrupos.begin(), pGrupos.end(), static_cast<gid_t>(pGrupo)) != pGrupos.end();
}

}  // namespace

bool LeAclDescritor(int pDescritor, TAclArquivo& pAcl) {
    struct stat dados {};
    if (::fstat(pDescritor, &dados) != 0) return false;
    const std::string caminho = "/proc/self/fd/" + std::to_string(pDescritor);
    // Emptied first because EntradasDaAcl appends: entries of an earlier file would otherwise mix
    // with this one's.
    pAcl = {};
    if (!LeAclDoTipo(caminho, ACL_TYPE_ACCESS, dados, pAcl.Acesso)) return false;
    // Asked of folders only: libacl fails when asked for the default ACL of any other kind of
    // file.
    return !S_ISDIR(dados.st_mode) || LeAclDoTipo(caminho, ACL_TYPE_DEFAULT, dados, pAcl.Padrao);
}

// The mask never limits the owner's or the others' entry. A named entry of 6 under a mask of 4
// gives 6 & 4 = 4; without a mask it gives its 6.
unsigned DireitosEfetivos(const std::vector<TEntradaAcl>& pEntradas, const TEntradaAcl& pEntrada) {
    if (pEntrada.Tipo != TTipoAcl::Usuario && pEntrada.Tipo != TTipoAcl::Grupo &&
        pEntrada.Tipo != TTipoAcl::GrupoDono)
        return pEntrada.Direitos;
    for (const TEntradaAcl& mascara : pEntradas)
        if (mascara.Tipo == TTipoAcl::Mascara) return pEntrada.Direitos & mascara.Direitos;
    return pEntrada.Direitos;
}

bool ContaAlcanca(const struct stat& pDados, const std::vector<TEntradaAcl>& pAcesso, uid_t pUsuario,
                  const std::vector<gid_t>& pGrupos, unsigned pDireitos) {
    if (pUsuario == 0) return true;
    // Every bit asked must be there: asking for 6 where 4 is effective gives 4, not 6, and is
    // refused.
    const auto tem = [&](const TEntradaAcl& pEntrada) {
        return (DireitosEfetivos(pAcesso, pEntrada) & pDireitos) == pDireitos;
    };
    // The owner's entry settles it even when another would give more: with mode 0047 the owner is
    // refused reading, though others may read.
    if (pDados.st_uid == pUsuario) {
        for (const TEntradaAcl& entrada : pAcesso)
            if (entrada.Tipo == TTipoAcl::Dono) return tem(entrada);
        return false;
    }
    for (const TEntradaAcl& entrada : pAcesso)
        if (entrada.Tipo == TTipoAcl::Usuario && entrada.Id == pUsuario) return tem(entrada);
    // In a group of the file's: granted when one of those groups' entries
    // gives every right asked, refused otherwise (the others' entry does
    // not count then).
    bool emGrupo = false;
    // Rights are not added up across groups: one entry giving 4 and another giving 2 do not
    // satisfy a request for 6.
    for (const TEntradaAcl& entrada : pAcesso) {
        const bool dele = (entrada.Tipo == TTipoAcl::GrupoDono && NaLista(pGrupos, pDados.st_gid)) ||
                          (entrada.Tipo == TTipoAcl::Grupo && NaLista(pGrupos, entrada.Id));
        if (!dele) continue;
        if (tem(entrada)) return true;
        emGrupo = true;
    }
    if (emGrupo) return false;
    for (const TEntradaAcl& entrada : pAcesso)
        if (entrada.Tipo == TTipoAcl::Outros) return tem(entrada);
    return false;
}

}  // namespace tv
