// A client program that holds one attachment to a Firebird database until
// it is killed: the tests copy it under another program's name (the
// companion desktop program's) to play that program as the server's
// monitoring tables show it (MON$REMOTE_PROCESS is the client's executable
// path). The database is its only argument ("localhost:/path"); the login
// comes from ISC_USER / ISC_PASSWORD, which the client library reads. It
// writes "pronto\n" once attached, or the server's error and exits 1.
#include <ibase.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: anexo_firebird <banco>\n");
        return 2;
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle banco = 0;
    if (isc_attach_database(status, static_cast<short>(std::strlen(argv[1])), argv[1], &banco, 0, nullptr)) {
        isc_print_status(status);
        return 1;
    }
    std::printf("pronto\n");
    std::fflush(stdout);
    for (;;) ::pause();
}
