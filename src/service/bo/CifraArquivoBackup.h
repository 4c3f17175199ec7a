#pragma once
// The encrypted backup archive (ArquivoBackupCifrado) that the encryption
// step writes from a zip archive and the restore side reads back.
//
// Layout: no header; a sequence of 16-byte blocks, each the AES-128
// encryption in ECB mode (no chaining, no initialisation vector) of 16 bytes
// of the source. A source of S bytes gives S div 16 full blocks and one final
// block whose plaintext is the remaining n = S mod 16 bytes, then zero bytes,
// with n in its sixteenth byte (all zeros when S is a multiple of 16). The
// file is (S div 16 + 1) x 16 bytes. Archives already stored use this layout,
// so it never changes.
//
// The key is the installation's archive key: the setting ChaveArquivoBackup
// (32 hexadecimal digits; foundation/Definicoes.h). It is the same for every plan, run and plan password (a plan's
// encryption password never enters it), so every archive of the installation
// opens with it. The setup step writes a random key where none is set; an
// installation that must keep reading older archives sets its existing key
// there (README). The key never reaches a log line or a message.
//
// Files are streamed through fixed buffers, so any size takes the same memory.
// The output appears under its name only when complete (ArquivoComum.h, mode
// 0600, synced); a failure once the source is open leaves nothing there, also
// not an older file of that name. The encryption yields to a cancellation
// (the service stop) within one buffer: it then raises EOperacaoCancelada
// (ProgressoZip.h) and, as any failure, leaves nothing.
//
// Thread-safety: an instance is immutable; any thread may call its operations
// (each call has its own cipher context).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Definicoes.h"
#include "platform/Objeto.h"
#include "platform/SinalParada.h"
#include "service/bo/ArquivoComum.h"

namespace tv {

// Progress of encryption and decryption: bytes of the source done so far and
// the source's size, after each buffer.
using TCallbackProgressoCripto = std::function<void(int64_t pValor, int64_t pTotal)>;

class TCifraArquivoBackup : public TObject {
public:
    using TChave = std::array<uint8_t, 16>;

    explicit TCifraArquivoBackup(const TChave& pChave);
    // Wipes the key from memory.
    ~TCifraArquivoBackup() override;
    TCifraArquivoBackup(const TCifraArquivoBackup&) = delete;
    TCifraArquivoBackup& operator=(const TCifraArquivoBackup&) = delete;

    // The cipher under the installation's archive key (the setting
    // definicao::ChaveArquivoBackup of the snapshot). Raises Exception
    // "Chave dos arquivos de backup não definida. " + the settings' reason
    // when it is missing, empty or not a text, and "Chave dos arquivos de
    // backup inválida: ..." when it is not 32 hexadecimal digits; the
    // messages name the setting, never its value.
    static TCifraArquivoBackup De(const TDefinicoes& pDefinicoes);
    // De with a snapshot read now; a store that cannot be read raises as a
    // missing key does.
    static TCifraArquivoBackup DasDefinicoes();
    // 32 hexadecimal digits (either case; blanks around them ignored) as a
    // key; none for any other text.
    static std::optional<TChave> ChaveDeTexto(std::string_view pTexto);

    // Writes pDestino as the encrypted form of pOrigem. Raises EInOutError
    // when the source is missing or not a regular file, the target is the
    // source itself, the source changes size while read, or a read or write
    // fails; EOperacaoCancelada once pCancelamento (may be null) is stopped.
    void Cifra(const std::string& pOrigem, const std::string& pDestino,
               const TCallbackProgressoCripto& pProgresso = nullptr,
               const TSinalParada* pCancelamento = nullptr) const;
    // The same from a file a former step retained (read through its
    // descriptor), handing the encrypted archive on open (ArquivoComum.h).
    TArquivoRetido Cifra(TArquivoRetido& pOrigem, const std::string& pDestino,
                         const TCallbackProgressoCripto& pProgresso = nullptr,
                         const TSinalParada* pCancelamento = nullptr) const;
    // Writes pDestino as the plain content of the encrypted pOrigem. Besides
    // the errors of Cifra, raises EInOutError "Arquivo cifrado inválido: ..."
    // when the source's size is not a positive multiple of 16 or its final
    // block names more than 15 bytes (another key, or a damaged file).
    void Decifra(const std::string& pOrigem, const std::string& pDestino,
                 const TCallbackProgressoCripto& pProgresso = nullptr) const;

private:
    TArquivoRetido Cifra(TArquivosEtapa& pArquivos, const std::string& pOrigem,
                         const TCallbackProgressoCripto& pProgresso, const TSinalParada* pCancelamento) const;

    TChave vChave;
};

}  // namespace tv
