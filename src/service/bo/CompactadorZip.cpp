/*
 * Writes a one-entry zip by joining two parts: DeflateParalelo compresses the source, and minizip
 * only writes the zip structure around the finished bytes. The public overloads differ in how the
 * source is reached, and both end in the private Compacta. There TArquivosEtapa holds the source
 * and the temporary output, and TArquivoZip holds the open archive on that output. The entry must
 * be closed, then the archive, and only then is the output published; an exception before that
 * leaves it unpublished.
 */
#include "service/bo/CompactadorZip.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/Excecao.h"
#include "service/bo/ArquivoComum.h"

namespace tv {

namespace {

constexpr uint64_t LimiteZip32 = 0xFFFFFFFFull;  // from here on a size needs Zip64 fields

// minizip writes through stdio. Its stream is a second handle on the
// temporary file already created, never a new open of a name.
voidpf AbreHandleTemporario(voidpf pOpaco, const void*, int) {
    // The duplicate lets minizip close its stream while the output keeps its own descriptor for
    // publishing. Close-on-exec keeps it out of programs the process starts.
    const int descritor = ::fcntl(*static_cast<const int*>(pOpaco), F_DUPFD_CLOEXEC, 0);
    if (descritor < 0) return nullptr;
    FILE* arquivo = ::fdopen(descritor, "wb");
    if (!arquivo) ::close(descritor);
    return arquivo;
}

std::string MotivoMinizip(int pCodigo, int pErrno) {
    // ZIP_ERRNO says the cause is in errno; with errno at 0 there is no system text to give, so
    // the code is shown instead.
    if (pCodigo == ZIP_ERRNO && pErrno != 0) return DescricaoErro(pErrno);
    return "erro " + std::to_string(pCodigo) + " do gravador de zip";
}

// The open archive; closed (and so released) on every path.
class TArquivoZip {
public:
    TArquivoZip(int& pDescritor, const std::string& pDestino) : vDestino(pDestino) {
        zlib_filefunc64_def funcoes;
        fill_fopen64_filefunc(&funcoes);
        funcoes.zopen64_file = AbreHandleTemporario;
        funcoes.opaque = &pDescritor;
        // Cleared so that a failure which sets no errno is not explained by an older, unrelated
        // error.
        errno = 0;
        vZip = zipOpen2_64(pDestino.c_str(), APPEND_STATUS_CREATE, nullptr, &funcoes);
        if (!vZip) throw EInOutError("Erro ao criar o arquivo " + vDestino + ": " + MotivoMinizip(ZIP_ERRNO, errno));
    }
    ~TArquivoZip() {
        // The result is dropped because this runs while an exception unwinds, where a second throw
        // would end the process. The normal path closes through Fecha, which does check it.
        if (vZip) zipClose(vZip, nullptr);
    }
    TArquivoZip(const TArquivoZip&) = delete;
    TArquivoZip& operator=(const TArquivoZip&) = delete;

    zipFile Zip() const { return vZip; }
    // Raises EInOutError naming the target when pCodigo is an error.
    void Confere(int pCodigo) const {
        // Saved first, since building the message may change errno.
        const int erro = errno;
        if (pCodigo != ZIP_OK)
            throw EInOutError("Erro ao gravar o arquivo " + vDestino + ": " + MotivoMinizip(pCodigo, erro));
    }
    void Fecha() {
        errno = 0;
        const int codigo = zipClose(vZip, nullptr);
        // Cleared before the check: zipClose has released the handle even when it fails, and if
        // Confere throws, the destructor must not close it again.
        vZip = nullptr;
        Confere(codigo);
    }

private:
    zipFile vZip = nullptr;
    std::string vDestino;
};

// The entry's date: the source's last change, local time, within the years a
// zip date can hold.
tm_zip DataDaEntrada(int pDescritor) {
    struct stat dados {};
    std::tm data {};
    time_t momento = ::fstat(pDescritor, &dados) == 0 ? dados.st_mtime : std::time(nullptr);
    localtime_r(&momento, &data);
    tm_zip zip {};
    // tm_year counts from 1900, so 80 is 1980 and 207 is 2107, the ends of the zip date range.
    // Months count from 0, so the two limits are 1 January 1980 and 31 December 2107, 23:59:58;
    // zip seconds go in steps of two.
    if (data.tm_year < 80) return tm_zip{0, 0, 0, 1, 0, 1980};
    if (data.tm_year > 207) return tm_zip{58, 59, 23, 31, 11, 2107};
    zip.tm_sec = static_cast<uInt>(data.tm_sec);
    zip.tm_min = static_cast<uInt>(data.tm_min);
    zip.tm_hour = static_cast<uInt>(data.tm_hour);
    zip.tm_mday = static_cast<uInt>(data.tm_mday);
    zip.tm_mon = static_cast<uInt>(data.tm_mon);
    zip.tm_year = static_cast<uInt>(data.tm_year + 1900);
    return zip;
}

bool SoAscii(const std::string& pTexto) {
    for (const char c : pTexto)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

void TCompactadorZip::Compacta(const std::string& pOrigem, const std::string& pDestino,
                               const TCallbackProgressoZip& pProgresso) const {
    TArquivosEtapa arquivos(pOrigem, pDestino);
    Compacta(arquivos, pOrigem, pDestino, pProgresso);
}

TArquivoRetido TCompactadorZip::Compacta(TArquivoRetido& pOrigem, const std::string& pDestino,
                                         const TCallbackProgressoZip& pProgresso) const {
    TArquivosEtapa arquivos(pOrigem, pDestino);
    return Compacta(arquivos, pOrigem.Caminho, pDestino, pProgresso);
}

TArquivoRetido TCompactadorZip::Compacta(TArquivosEtapa& arquivos, const std::string& pOrigem,
                                         const std::string& pDestino, const TCallbackProgressoZip& pProgresso) const {
    TDescritorArquivo& origem = arquivos.Origem;
    const std::string nomeEntrada = std::filesystem::path(pOrigem).filename().string();
    int descritor = arquivos.Saida.Arquivo().Descritor();
    // Declared after the output: closed before the temporary file goes.
    TArquivoZip zip(descritor, pDestino);

    const uint64_t total = static_cast<uint64_t>(arquivos.Tamanho);
    // Decided before any data is written, because the entry's header is laid out when it opens.
    // The compressor's upper bound counts too: data that does not compress can come out larger
    // than the source, so a total just below the limit may still need Zip64.
    const bool zip64 = std::max(total, LimiteDeflateParalelo(total, vOpcoes)) >= LimiteZip32;
    zip_fileinfo info {};
    info.tmz_date = DataDaEntrada(origem.Descritor());
    // Bit 11: the name is UTF-8 (our names are ASCII, but a reader must
    // not take other bytes for its old code page).
    const uLong bandeiras = SoAscii(nomeEntrada) ? 0 : (1u << 11);
    // The 1 after the level selects raw mode: minizip stores the bytes as given and does no
    // compression. Negative window bits mean deflate data without a zlib header.
    zip.Confere(zipOpenNewFileInZip4_64(zip.Zip(), nomeEntrada.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, vOpcoes.Nivel, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                        0, bandeiras, zip64 ? 1 : 0));

    int percentual = -1;
    const auto informa = [&](int pPercentual) {
        percentual = pPercentual;
        bool abortar = false;
        if (pProgresso) pProgresso(nomeEntrada, static_cast<uint8_t>(pPercentual), abortar);
        if (abortar) throw EOperacaoCancelada("Compactação cancelada: " + pDestino);
    };
    informa(0);
    const TResultadoDeflate resultado = DeflateParalelo(
        origem, pOrigem, total, vOpcoes,
        [&](const uint8_t* pDados, size_t pTamanho) {
            while (pTamanho > 0) {
                // minizip takes an unsigned length, so large blocks are split: 3 GiB goes as
                // 2147483647 and then 1073741825 bytes.
                const unsigned parte = static_cast<unsigned>(std::min<size_t>(pTamanho, UINT_MAX / 2));
                errno = 0;
                zip.Confere(zipWriteInFileInZip(zip.Zip(), pDados, parte));
                pDados += parte;
                pTamanho -= parte;
            }
        },
        [&](uint64_t pLidos) {
            // An empty source counts as 100, which avoids a division by zero. Division rounds
            // down: 101 of 200 bytes is still 50, and 102 reports 51.
            const int agora = total == 0 ? 100 : static_cast<int>(pLidos * 100 / total);
            if (agora > percentual) informa(agora);
        });
    // An entry opened without Zip64 fields cannot record this size, so the run stops before
    // anything is published.
    if (!zip64 && resultado.Compactados >= LimiteZip32)
        throw Exception("Compactação de " + pOrigem + " maior que o limite calculado para o arquivo zip.");
    errno = 0;
    // In raw mode minizip never sees the original data, so its size and CRC come from the
    // compressor.
    zip.Confere(zipCloseFileInZipRaw64(zip.Zip(), resultado.Lidos, resultado.Crc32));
    // Closing writes the central directory and flushes the stream, so it has to come before
    // publishing.
    zip.Fecha();
    return arquivos.Saida.PublicaRetido();
}

}  // namespace tv
