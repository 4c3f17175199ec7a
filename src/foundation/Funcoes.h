#pragma once
// TFuncoes: the service's toolbox, one shared instance reached through
// TFuncoes::get(), created on the first call and never freed.
//
// Its one stateful duty is the child-process runner: it starts the Firebird
// tools from an argument vector (never a shell), captures what they write,
// reports success by their exit code and keeps the list of children it
// started, so that the service stop can end them all and refuse new starts
// for a while. Around it stand stateless helpers: processes by name, the
// application folder, the last lines of a text file, file sizes and their
// display texts, version texts as numbers, properties by name and object
// copies, small value helpers and connectivity probes. The text, character,
// code and number, date, document and machine helpers come from the family
// classes it inherits (Funcoes<Family>.h), each with its own contract.
//
// Nothing here writes the log or touches a database. Failures give the
// neutral value each function names; only TamanhoArquivo and the runner's
// output file raise.
//
// Thread-safety: every member may be called from any thread. One lock guards
// the runner's child list and start block; it is never held while pausing,
// waiting for a child or writing a file.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Enum.h"
#include "foundation/FuncoesCaracteres.h"
#include "foundation/FuncoesCodigos.h"
#include "foundation/FuncoesDatas.h"
#include "foundation/FuncoesDocumentos.h"
#include "foundation/FuncoesMaquina.h"
#include "foundation/FuncoesTexto.h"
#include "foundation/ResultadoExecucao.h"
#include "platform/DescritorArquivo.h"
#include "platform/Objeto.h"
#include "platform/ProcessoFilho.h"
#include "platform/Propriedades.h"

namespace tv {

// Receives each chunk of a child's output (at most 4096 bytes, cut at a NUL
// byte), on the runner's thread.
using TCallBackSaida_ExecComando = std::function<void(const std::string& pTexto)>;

struct TProcessInformation {
    pid_t ProcessId = 0;
};

// A child started by the runner and not yet unregistered.
struct TInfoProcesso_ExecComando {
    // Full path of the child's executable read right after the start; empty
    // when it could not be read. For information only.
    std::string ProcessName;
    TProcessInformation ProcessInfo;
};

// Property names of an object, split by kind; both empty (nullopt) for an
// object that publishes no properties.
struct TPropriedades {
    std::optional<std::vector<std::string>> Simples;  // every kind but objects
    std::optional<std::vector<std::string>> Classes;  // object properties
};

// Form of the difference list of ComparaObjetos.
enum class TModeloLista { mlLog, mlTratar };

// One line of a difference list and, in the mlTratar form, the list attached
// to it.
struct TLinhaComparacao;
using TListaComparacao = std::vector<TLinhaComparacao>;
struct TLinhaComparacao {
    std::string Texto;
    std::unique_ptr<TListaComparacao> Objeto;
};

// A window of another program; the service reaches none, so it is always 0.
using THandleJanela = uintptr_t;

class TFuncoes : public TObject,
                 public TFuncoesTexto,
                 public TFuncoesCaracteres,
                 public TFuncoesCodigos,
                 public TFuncoesDatas,
                 public TFuncoesDocumentos,
                 public TFuncoesMaquina {
public:
    static TFuncoes* get();

    // ---- Child-process runner ----------------------------------------------

    // Runs the command with its standard output and standard error captured
    // through one pipe (only its standard error when the command hands the
    // child a file as its output; a file as its input is read from where its
    // offset stands: ProcessoFilho.h). Each chunk read (at most 4096 bytes; a NUL byte drops
    // the rest of its chunk) goes to the callback, when given, and is
    // appended unchanged to the output file, when a path is given (the file
    // is created, or emptied, before the child starts; a path that is blank
    // when trimmed means no file). True exactly when the child ended normally
    // with exit code 0 and was not ended by FinalizarProcessos_ExecComando.
    // False, starting nothing, while new starts are blocked or when the start
    // fails. Raises EInOutError when the output file cannot be created
    // (nothing is started; a link, a FIFO or anything else that is not a
    // regular file at the path counts as that, without waiting) or written; an exception from the callback or the
    // file ends the child and its group before it reaches the caller.
    //
    // The runner returns once the child has ended and what the pipe held at
    // that moment is handed on; whatever the child left running in its
    // process group is ended with it (it would keep the pipe open).
    bool ExecComandoECapturaSaida(const TComando& pComando,
                                  const TCallBackSaida_ExecComando& pCallBackSaida_ExecComando = {},
                                  const std::string& pCaminhoArquivoSaida_ExecComando = {});
    // The same within the limits of pControle: a run past its time limit or
    // cancelled ends the child with its process group and fails (Fim
    // TempoEsgotado or Cancelado). pResultado, when given, receives how the
    // run ended and why it failed (ResultadoExecucao.h).
    //
    // pArquivoSaida, when given with a path, receives the output file this
    // run creates, open for reading (a second descriptor of that very file,
    // close-on-exec), as soon as it is made: the caller reads what the child
    // wrote from it and never opens the name again, which in a folder other
    // accounts may write could name another file by then (a link renamed
    // over it while the child ran).
    bool ExecComandoECapturaSaida(const TComando& pComando,
                                  const TCallBackSaida_ExecComando& pCallBackSaida_ExecComando,
                                  const std::string& pCaminhoArquivoSaida_ExecComando,
                                  const TControleExecucao& pControle, TResultadoExecucao* pResultado = nullptr,
                                  TDescritorArquivo* pArquivoSaida = nullptr);
    // The same start without capture (the child writes where this process
    // writes), waiting without a time limit.
    bool ExecComando(const TComando& pComando);
    // Ends every registered child with its process group. A count of 0 or
    // more blocks new starts from the call until that many seconds after the
    // list became empty; a negative count neither blocks nor pauses. Pauses
    // 1 s after ending the last child found. Pauses go through the process
    // clock.
    void FinalizarProcessos_ExecComando(int32_t pSegundosBloqueioNovosProcessos_ExecComando);
    // Snapshot of the registered children, in start order.
    std::vector<TInfoProcesso_ExecComando> InfoProcessos_ExecComando() const;

    // ---- Processes ----------------------------------------------------------

    // Full path of a process's executable; empty when it cannot be read.
    static std::string RetornaNomeProcessoDoProcessInformation(const TProcessInformation& pProcessInformation);
    static std::string RetornaNomeProcessoDoPID(uint32_t pPID);
    static std::string RetornaNomeProcessoDoPID(int32_t pPID);
    // Running processes whose executable file name equals pNome, ignoring
    // the case of ASCII letters (this process included).
    static int32_t QuantidaProcessoRodando(const std::string& pNome);
    // Whether process pIDProcesso runs and its executable file name,
    // upper-cased, contains pExeName upper-cased.
    static bool ProcessoExiste(const std::string& pExeName, int32_t pIDProcesso);
    // SIGKILL to every process with that executable file name (ignoring
    // case) and to all their descendants; does not wait.
    static void FinalizarProcessoPeloNome(const std::string& pNomeProcesso);
    // SIGKILL to the process and all its descendants; nothing for a pid of 0
    // or less. Does not wait.
    static void FinalizarProcessoPeloPID(int32_t pProcessID);
    // Starts the command and returns its pid (0 when the start fails); does
    // not wait and registers nothing. The child is reaped in the background.
    static uint32_t CriaProcesso(const TComando& pCommand);
    // The service reaches no window of another program: 0, and nothing.
    static THandleJanela GetHWNDFromPID(uint32_t pId);
    static void SetaFocoProcessoExterno(THandleJanela pHandle);

    // ---- System services: the service starts, stops and asks after none ---

    static bool IniciarServico(const std::string& pNomeServico);        // false
    static bool PararServico(const std::string& pNomeServico);          // false
    static TStatusServico VerificaServico(const std::string& pNomeServico);  // ssIndefinido

    // ---- Files --------------------------------------------------------------

    // Folder of the running executable (or the one a test set), ending in "/".
    static std::string RetornaCaminhoAplicacaoAtual();
    // The last pNumLinhas lines of a text file (all of them for -1 or a count
    // not below the line count), each trimmed and followed by " | ", in file
    // order; empty for a missing file, 0 or another negative count. Lines end
    // at CR, LF or CR LF. The file is read from its end, at most its last
    // MiB for a count above 0: lines that do not fit in it are left out, or
    // cut to their end when none fits whole.
    static std::string RetornaUltimasLinhasArquivo(const std::string& pCaminhoArquivo, int32_t pNumLinhas);
    // The same of the file open at pArquivo (read where it stands, whatever
    // name it has now; its offset is not moved); empty when it is not open
    // or not a regular file.
    static std::string RetornaUltimasLinhasArquivo(const TDescritorArquivo& pArquivo, int32_t pNumLinhas);
    // Size in bytes; 0 for a missing file (or a folder). Raises Exception
    // "Falha ao capturar tamanho do arquivo: " + reason when it cannot be
    // opened or measured.
    static int64_t TamanhoArquivo(const std::string& pNomeArquivo);
    // Display texts of a size: "Nenhum" for 0, else the number with two
    // decimals and "." as the decimal separator, then " KB", " MB" or " GB";
    // pValorArredondado: units of 1000 instead of 1024.
    static std::string TamanhoArquivoFromBytesToString(int64_t pTamanho, bool pValorArredondado);
    static std::string TamanhoArquivoFromKilobytesToString(double pTamanho, bool pValorArredondado);
    static std::string TamanhoArquivoFromMegabytesToString(double pTamanho, bool pValorArredondado);
    // The part after the last "/" or ":" (the whole text when neither occurs).
    static std::string ExtractFileNameFromURL(const std::string& FileName);

    // ---- Versions -----------------------------------------------------------

    // A version text as a comparable number of at most 7 digits: "2.5.0.1"
    // gives 2501, "1.2.3.4.5.6" gives 1234560; letters A to G count as 1 to 6
    // and 0; the part from the first "(" on is ignored.
    static int32_t VersaoEmNumero(const std::string& pVersao);

    // ---- Published properties (see platform/Propriedades.h) ---------------

    // Sets the property when the object publishes it, it is writable and of
    // a simple kind, and the value converts; otherwise nothing changes.
    static void PreenchePropriedade(TObject* pObjeto, const std::string& pPropertyName, const TValor& pValue);
    // The value (an enumeration as its ordinal, a date-time as a date-time);
    // empty when the object, the property or a simple value is missing.
    static TValor ValorPropriedade(const TObject* pObjeto, const std::string& pPropertyName);
    // A new object of the source's exact class (default-made) with every
    // writable property copied, owned objects and list items copied deeply;
    // null for a null object or one whose class cannot be made.
    static std::unique_ptr<TObject> CopiaObjeto(const TObject* pObj);
    // Copies pObj1's properties into pObj2 when both are of exactly the same
    // published class.
    static void CopiaObjeto(const TObject* pObj1, TObject* pObj2);
    // Names of the simple properties, sorted; nullopt when the object is null
    // or publishes none.
    static std::optional<std::vector<std::string>> RetornaListaPropriedades(const TObject* pObjeto);
    static TPropriedades RetornaListaPropriedadesDivididas(const TObject* pObjeto);
    // The differences between two distinct objects of exactly the same class,
    // property by property in name order; null when there is none or the
    // objects cannot be compared. mlLog: lines "<name>: De <value 1> para
    // <value 2>" (values cut to 200 characters), with the lines of owned
    // objects inline. mlTratar: a line per property name carrying a list:
    // the owned object's differences, or one line "<value 1>=<value 2>".
    static std::unique_ptr<TListaComparacao> ComparaObjetos(const TObject* pObj1, const TObject* pObj2,
                                                            TModeloLista pModeloLista);

    // ---- Small values -------------------------------------------------------

    template <class T>
    static T IIF(bool pCondicao, const T& pResultado1, const T& pResultado2) {
        return pCondicao ? pResultado1 : pResultado2;
    }
    // Half away from zero to pDecimais decimals, after the value times
    // 10^pDecimais was written with 15 significant digits and read back (so
    // that 1.005 gives 1.01); 0 for a value that is not finite.
    static double Round(double pValor, int32_t pDecimais);
    // pValor trimmed, cut to its rightmost pTamanho characters, padded on the
    // left with "0" to pTamanho characters. Characters, not bytes: "ção"
    // with 5 gives "00ção".
    static std::string StrZero(const std::string& pValor, int32_t pTamanho);

    // ---- Connectivity -------------------------------------------------------

    // True when an interface other than the loopback is up with an address.
    static bool VerificaRedeConfigurada();
    // GET of EnderecoTesteInternet() with connect and read time-outs of
    // 3000 ms, without a proxy; true when it completes with a status below
    // 400.
    bool VerificaConexaoInternet() const;
    // GET of pUrl (http or https only) through the proxy of the environment,
    // following redirects; true exactly when the final status is 200 or 300.
    static bool VerificaConectividade(const std::string& pUrl);
    // The public site that VerificaConexaoInternet fetches; a setting,
    // "https://www.google.com/" until one is given.
    std::string EnderecoTesteInternet() const;
    void SetEnderecoTesteInternet(const std::string& pEndereco);

private:
    TFuncoes();

    // Starts a child and registers it under the lock, unless blocked; null
    // when blocked (pBloqueado) or when the start failed (pErro says why).
    std::unique_ptr<TProcessoFilho> IniciaERegistra(const TComando& pComando, TProcessoFilho::TSaida pSaida,
                                                    bool* pBloqueado = nullptr, std::string* pErro = nullptr);
    // Waits for the child's end, removes its entry under the lock, then reaps
    // it; pRegistrado: the entry was still there (the stop had not removed it).
    TFimProcesso DesregistraERecolhe(TProcessoFilho& pFilho, bool& pRegistrado);
    // True when the child succeeded and the stop had not removed its entry.
    bool DesregistraERecolhe(TProcessoFilho& pFilho);
    bool Bloqueado() const;

    mutable std::mutex vTravaExecComando;
    // Guarded by vTravaExecComando.
    std::vector<TInfoProcesso_ExecComando> vInfoProcessos_ExecComando;
    bool vBloqueiaNovosProcessos_ExecComando = false;

    mutable std::mutex vTravaEndereco;
    std::string vEnderecoTesteInternet;  // guarded by vTravaEndereco
};

}  // namespace tv
