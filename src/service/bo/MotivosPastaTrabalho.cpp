/*
 * Judges one folder at a time by its owner, mode bits and ACLs, and answers either an empty
 * TMotivoPasta, meaning no objection, or a reason paired with a correction. The three judgements
 * read only the TNivelCaminho handed to them and stop at the first objection, so the order of
 * their tests decides which text the user sees. The helpers of the unnamed namespace turn mode
 * bits and ACL entries into yes or no questions and into the words of the texts. PastaDoSistema
 * and ArvoreConfiada look at the path's text alone and never touch the disk.
 */
#include "service/bo/MotivosPastaTrabalho.h"

#include <grp.h>
#include <pwd.h>

#include <functional>
#include <vector>

namespace tv {

namespace {

using TTipoEntrada = TEntradaAcl::TTipo;
using TAceitaEntrada = std::function<bool(const TEntradaAcl&)>;

// Lower case and without a full stop, because it is joined after ", ou " and Recusa in
// PastaTrabalho.cpp adds the closing one.
const std::string OutraPasta = "escolha outra pasta de trabalho";

bool DoRootOuDoServico(uid_t pUsuario, const TContasPastaTrabalho& pContas) {
    return pUsuario == 0 || pUsuario == pContas.Servico;
}

// The service's own group, unless it is the server's too.
bool GrupoSoDoServico(gid_t pGrupo, const TContasPastaTrabalho& pContas) {
    // With no server group known, GrupoServidor is empty and differs from every id, so the
    // service's group then counts as its own.
    return pGrupo == pContas.GrupoServico && pGrupo != pContas.GrupoServidor;
}

// The rights of the folder's own group: its ACL entry as the mask lets it.
unsigned DireitosDoGrupoDono(const TNivelCaminho& pNivel) {
    // The ACL entry must come before the mode: once an ACL has a mask, the group bits of st_mode
    // show the mask and not the group's rights. With group::r-x and mask::rwx the mode shows 7 for
    // the group, while the entry gives 5.
    for (const TEntradaAcl& entrada : pNivel.Acl.Acesso)
        if (entrada.Tipo == TTipoEntrada::GrupoDono) return DireitosEfetivos(pNivel.Acl.Acesso, entrada);
    // Without an ACL entry the mode's middle digit holds the rights: 02750 >> 3 is 0275, and & 7
    // leaves 5, read and enter.
    return (pNivel.Dados.st_mode >> 3) & 7u;
}

// The first named entry of pEntradas giving any of pDireitos (as the mask
// lets it, when pComMascara) to an account or group pAceita refuses.
const TEntradaAcl* EntradaAlheia(const std::vector<TEntradaAcl>& pEntradas, unsigned pDireitos, bool pComMascara,
                                 const TAceitaEntrada& pAceita) {
    for (const TEntradaAcl& entrada : pEntradas) {
        // Only named users and groups are weighed here; the other kinds of entry carry no account
        // that a text could name.
        if (entrada.Tipo != TTipoEntrada::Usuario && entrada.Tipo != TTipoEntrada::Grupo) continue;
        // A named entry of rwx under a mask of r-x comes out as r-x, so it is no writer when
        // pComMascara is set.
        const unsigned direitos = pComMascara ? DireitosEfetivos(pEntradas, entrada) : entrada.Direitos;
        // Points into pEntradas, so the answer is good only while the caller's vector lives
        // unchanged.
        if ((direitos & pDireitos) != 0 && !pAceita(entrada)) return &entrada;
    }
    return nullptr;
}

// Whether pEntradas gives all others any right.
bool OutrosTemDireitos(const std::vector<TEntradaAcl>& pEntradas) {
    for (const TEntradaAcl& entrada : pEntradas)
        if (entrada.Tipo == TTipoEntrada::Outros && entrada.Direitos != 0) return true;
    return false;
}

// Who may reach the work folder through a named entry of its ACLs: root,
// the service's and the server's users, the server's and the service's
// groups.
bool EntradaDaPasta(const TEntradaAcl& pEntrada, const TContasPastaTrabalho& pContas) {
    // Whatever is not a user is compared as a group, which holds because EntradaAlheia passes on
    // only these two kinds. An unset server user or group matches no id.
    if (pEntrada.Tipo == TTipoEntrada::Usuario)
        return DoRootOuDoServico(pEntrada.Id, pContas) || pEntrada.Id == pContas.UsuarioServidor;
    return pEntrada.Id == pContas.GrupoServidor || pEntrada.Id == pContas.GrupoServico;
}

// "o usuário x" / "o grupo y" ("ao usuário x" / "ao grupo y"), and its
// setfacl form "u:x" / "g:y".
std::string Quem(const TEntradaAcl& pEntrada) {
    return pEntrada.Tipo == TTipoEntrada::Usuario ? "o usuário " + NomeDoUsuario(pEntrada.Id)
                                                  : "o grupo " + NomeDoGrupo(pEntrada.Id);
}
// Relies on Quem starting with the article "o": "a" + "o grupo y" gives "ao grupo y".
std::string AQuem(const TEntradaAcl& pEntrada) { return "a" + Quem(pEntrada); }
std::string EntradaSetfacl(const TEntradaAcl& pEntrada) {
    // An account without a name yields its number, which setfacl takes as well, as in "u:1005".
    return pEntrada.Tipo == TTipoEntrada::Usuario ? "u:" + NomeDoUsuario(pEntrada.Id)
                                                  : "g:" + NomeDoGrupo(pEntrada.Id);
}

}  // namespace

std::string NomeDoUsuario(uid_t pUsuario) {
    std::vector<char> memoria(16384);
    passwd registro{};
    passwd* resultado = nullptr;
    // An unknown id is no error to getpwuid_r: it returns 0 with a null result, so both must be
    // tested. The name lies in memoria and is copied into the returned string before that buffer
    // goes.
    if (::getpwuid_r(pUsuario, &registro, memoria.data(), memoria.size(), &resultado) == 0 && resultado)
        return resultado->pw_name;
    return std::to_string(pUsuario);
}

std::string NomeDoGrupo(gid_t pGrupo) {
    std::vector<char> memoria(16384);
    group registro{};
    group* resultado = nullptr;
    if (::getgrgid_r(pGrupo, &registro, memoria.data(), memoria.size(), &resultado) == 0 && resultado)
        return resultado->gr_name;
    return std::to_string(pGrupo);
}

std::string CaminhoAbaixo(const std::string& pPasta, const std::string& pNome) {
    // Keeps a name right under the root from starting with "//".
    return pPasta == "/" ? "/" + pNome : pPasta + "/" + pNome;
}

TMotivoPasta MotivoPastaAcima(const TNivelCaminho& pPai, const std::string& pNome, uid_t pDonoNome,
                              const TContasPastaTrabalho& pContas) {
    const std::string& pasta = pPai.Caminho;
    const bool dono = DoRootOuDoServico(pPai.Dados.st_uid, pContas);
    // The group bit counts as foreign writing unless the group is the service's alone; a group
    // shared with the server counts too, since its members could rename the next level.
    const bool grupoGrava =
        (DireitosDoGrupoDono(pPai) & AclGrava) != 0 && !GrupoSoDoServico(pPai.Dados.st_gid, pContas);
    const bool modoGrava = grupoGrava || (pPai.Dados.st_mode & S_IWOTH) != 0;
    // An entry that only lets others enter or list the folder is no writer.
    const TEntradaAcl* alheia =
        EntradaAlheia(pPai.Acl.Acesso, AclGrava, true, [&](const TEntradaAcl& pEntrada) {
            return pEntrada.Tipo == TTipoEntrada::Usuario ? DoRootOuDoServico(pEntrada.Id, pContas)
                                                          : GrupoSoDoServico(pEntrada.Id, pContas);
        });
    // Nobody else can write, so only the owner is left to judge: a foreign owner could still
    // rename the level below, or grant itself that right.
    if (!modoGrava && !alheia) {
        if (dono) return {};
        return {"a pasta " + pasta + ", acima dela, pertence ao usuário " + NomeDoUsuario(pPai.Dados.st_uid),
                "Dê essa pasta ao root ou ao usuário do serviço (chown), ou " + OutraPasta};
    }
    // In a sticky folder only root, the folder's owner and the name's owner may rename or remove a
    // name, so other writers do no harm when both owners are root or the service. Under /tmp
    // (root, 1777) a name of user 1000 is refused unless the service runs as 1000. A sticky folder
    // of another owner falls through to the texts about writers.
    if ((pPai.Dados.st_mode & S_ISVTX) && dono) {
        if (DoRootOuDoServico(pDonoNome, pContas)) return {};
        return {CaminhoAbaixo(pasta, pNome) + ", no caminho dela, pertence ao usuário " + NomeDoUsuario(pDonoNome) +
                    " e está numa pasta compartilhada (sticky)",
                "Escolha uma pasta de trabalho fora das pastas de outros usuários"};
    }
    const std::string soDoServico = "Deixe só o root e o usuário do serviço gravarem nessa pasta";
    if (modoGrava)
        return {"outros usuários podem gravar na pasta " + pasta + ", acima dela", soDoServico + ", ou " + OutraPasta};
    // alheia cannot be null here: with no writer by mode and no such entry the function returned
    // above. The suggested entry keeps reading and entering and drops only writing.
    return {"a ACL da pasta " + pasta + ", acima dela, deixa " + Quem(*alheia) + " gravar nela",
            soDoServico + " (setfacl -m " + EntradaSetfacl(*alheia) + ":rx " + pasta + "), ou " + OutraPasta};
}

TMotivoPasta MotivoPastaExistente(const TNivelCaminho& pPasta, const TContasPastaTrabalho& pContas) {
    const struct stat& dados = pPasta.Dados;
    const std::string& pasta = pPasta.Caminho;
    // The server's user is accepted as owner of the work folder itself, though not of a folder
    // above it.
    if (!DoRootOuDoServico(dados.st_uid, pContas) && dados.st_uid != pContas.UsuarioServidor)
        return {"pertence ao usuário " + NomeDoUsuario(dados.st_uid) +
                    ", não ao root, ao usuário do serviço nem ao do servidor Firebird",
                "Dê a pasta ao root ou ao usuário do serviço (chown), ou " + OutraPasta};
    if (dados.st_mode & S_IWOTH)
        return {"qualquer usuário pode gravar nela", "Tire dos outros a permissão de gravar nela (chmod o-w " + pasta + ")"};
    if (dados.st_mode & S_ISVTX)
        return {"é uma pasta compartilhada (sticky)", "Use uma pasta que não seja compartilhada"};
    // Asks for the group's real rights, so mode 0770 whose write bit comes only from the ACL mask
    // is not refused for its group.
    if ((DireitosDoGrupoDono(pPasta) & AclGrava) && dados.st_gid != pContas.GrupoServidor &&
        dados.st_gid != pContas.GrupoServico) {
        const std::string servidor = pContas.GrupoServidor ? NomeDoGrupo(*pContas.GrupoServidor) + " " : "";
        return {"o grupo " + NomeDoGrupo(dados.st_gid) + ", que não é o do servidor Firebird, pode gravar nela",
                "Dê a pasta ao grupo do servidor (chgrp " + servidor + pasta +
                    ") ou tire do grupo a permissão de gravar nela (chmod g-w " + pasta + ")"};
    }
    const TAceitaEntrada daPasta = [&](const TEntradaAcl& pEntrada) { return EntradaDaPasta(pEntrada, pContas); };
    // Any right of a foreign entry counts here, even reading or entering, while MotivoPastaAcima
    // weighs writing alone.
    const unsigned todos = AclLe | AclGrava | AclExecuta;
    if (const TEntradaAcl* alheia = EntradaAlheia(pPasta.Acl.Acesso, todos, true, daPasta))
        return {"a ACL dela dá acesso " + AQuem(*alheia),
                "Tire essa entrada da ACL (setfacl -x " + EntradaSetfacl(*alheia) + " " + pasta + ")"};
    const TEntradaAcl* padrao = EntradaAlheia(pPasta.Acl.Padrao, todos, true, daPasta);
    // padrao is null when only the entry for all others grants something; the text then speaks of
    // all users.
    if (padrao || OutrosTemDireitos(pPasta.Acl.Padrao))
        return {"a ACL padrão dela dá " + (padrao ? AQuem(*padrao) : "a todos os usuários") +
                    " acesso aos arquivos feitos nela",
                "Tire a ACL padrão da pasta (setfacl -k " + pasta + ")"};
    return {};
}

TMotivoPasta MotivoAclHerdada(const TNivelCaminho& pPai, const TContasPastaTrabalho& pContas) {
    // The rights are taken without the mask because the mask of the new folder does not stay as
    // inherited: on a folder with an ACL, the later fchmod to 2770 sets the mask to rwx and brings
    // masked entries to life.
    const TEntradaAcl* alheia =
        EntradaAlheia(pPai.Acl.Padrao, AclLe | AclGrava | AclExecuta, false,
                      [&](const TEntradaAcl& pEntrada) { return EntradaDaPasta(pEntrada, pContas); });
    if (!alheia && !OutrosTemDireitos(pPai.Acl.Padrao)) return {};
    return {"a ACL padrão da pasta " + pPai.Caminho + ", acima dela, que a pasta herdaria ao ser criada, dá acesso " +
                (alheia ? AQuem(*alheia) : "a todos os usuários"),
            "Tire a ACL padrão dessa pasta (setfacl -k " + pPai.Caminho + "), ou crie você mesmo a pasta de trabalho"};
}

bool PastaDoSistema(const std::string& pCaminho) {
    // These are refused with all they contain. The "/" added in the comparison keeps "/etcetera"
    // from passing for a part of "/etc".
    static const char* const Arvores[] = {"/etc", "/usr",  "/bin",  "/sbin", "/lib", "/lib32", "/lib64",
                                          "/libx32", "/boot", "/proc", "/sys", "/dev", "/run"};
    // Only these folders themselves are refused, so "/home" is the system's and "/home/x" is not.
    // For /var the last test adds its direct children: "/var/lib" has no "/" from index 5 on,
    // while "/var/lib/x" has one at index 8 and is let through.
    static const char* const Raizes[] = {"/var", "/home", "/opt", "/srv", "/mnt", "/media", "/root", "/tmp",
                                         "/lost+found", "/snap"};
    if (pCaminho.empty() || pCaminho == "/") return true;
    for (const char* arvore : Arvores)
        if (pCaminho == arvore || pCaminho.starts_with(std::string(arvore) + "/")) return true;
    for (const char* raiz : Raizes)
        if (pCaminho == raiz) return true;
    // A folder right under /var (/var/lib, /var/log, /var/tmp) is the system's.
    return pCaminho.starts_with("/var/") && pCaminho.find('/', 5) == std::string::npos;
}

std::string ArvoreConfiada(const std::string& pCaminho, const std::string& pPastaInstalacao) {
    const auto dentro = [&](const std::string& pArvore) {
        return pCaminho == pArvore || pCaminho.starts_with(pArvore + "/");
    };
    // Comes first so that an installation under /home or /var may hold its own work folder. The
    // size test shuts out an empty folder, for which every absolute path would count as inside.
    if (pPastaInstalacao.size() > 1 && dentro(pPastaInstalacao)) return "";
    for (const char* casas : {"/root", "/home"})
        if (dentro(casas)) return casas;
    if (!pCaminho.starts_with("/var/")) return "";
    // The folders of /var belong to the system's components (spool, mail,
    // lib, log, cache, www, ...), but for the machine's backups and its
    // shared temporary folder.
    const std::string topo = pCaminho.substr(0, pCaminho.find('/', 5));
    return topo == "/var/backups" || topo == "/var/tmp" ? "" : topo;
}

}  // namespace tv
