#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A throwaway PostgreSQL cluster for the tests and benchmarks: made with
# initdb in a folder of its own, listening only on a Unix socket in that
# folder, run as an unprivileged user (postgres when we are root, as in CI).
#
#   pgserver.sh start FOLDER   makes and starts the cluster and writes the
#                              address of its server, without a database
#                              name, to FOLDER/address
#   pgserver.sh stop FOLDER    stops it and removes FOLDER
#
# For the cases that take a server away from under the program (on a
# cluster of their own, never the shared one):
#   pgserver.sh halt FOLDER    stops it at once (-m immediate), as a crash
#                              or a power cut would, keeping its data
#   pgserver.sh resume FOLDER  starts the halted cluster again
#   pgserver.sh halt-in-sleep FOLDER
#                              halts it as soon as a session waits in
#                              pg_sleep (a trigger holding a statement)
#
# Without the server programs, start says so and
# succeeds, and the PostgreSQL cases skip with a message.
set -eu

action=${1:?usage: pgserver.sh start|stop FOLDER}
folder=${2:?usage: pgserver.sh start|stop FOLDER}

bindir=""
for candidate in "${PG_BINDIR:-}" /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -n "$candidate" ] && [ -x "$candidate/initdb" ]; then
        bindir=$candidate
        break
    fi
done

as_server_user() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

server_options() {
    echo "-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off -c max_connections=40"
}

halt() {
    as_server_user "$bindir/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null
}

case "$action" in
start)
    if [ -z "$bindir" ]; then
        echo "pgserver: PostgreSQL's server programs (initdb, pg_ctl) are not installed; the PostgreSQL cases are skipped"
        rm -rf "$folder"
        exit 0
    fi
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
        echo "pgserver: no 'postgres' user to run the server as; the PostgreSQL cases are skipped"
        rm -rf "$folder"
        exit 0
    fi
    # A cluster left by a run that was killed half-way goes first.
    if [ -f "$folder/data/postmaster.pid" ]; then
        as_server_user "$bindir/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
    mkdir -p "$folder"
    if [ "$(id -u)" -eq 0 ]; then
        # The folder's parents must let the server's user through (/tmp does).
        chown postgres "$folder"
    fi
    as_server_user "$bindir/initdb" -D "$folder/data" -A trust -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 \
        || { cat "$folder/initdb.log" >&2; exit 1; }
    # Members of one group must give a password, so that asking for it is
    # tried for real; every other user gets in on the socket.
    { echo "local all +tl_password_users scram-sha-256"; cat "$folder/data/pg_hba.conf"; } >"$folder/pg_hba.conf"
    cp "$folder/pg_hba.conf" "$folder/data/pg_hba.conf"
    as_server_user "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -o "$(server_options)" start >/dev/null \
        || { cat "$folder/server.log" >&2; exit 1; }
    as_server_user "$bindir/psql" -h "$folder" -d postgres -q -c "CREATE ROLE tl_password_users NOLOGIN" >/dev/null
    user=$(as_server_user id -un)
    # Clients read the server's address here: the socket's folder as the
    # host, written the way addresses carry a path.
    printf 'postgresql://%s@%s/' "$user" "$(printf %s "$folder" | sed 's:/:%2F:g')" >"$folder/address"
    echo "pgserver: running on $folder"
    ;;
halt)
    halt
    ;;
resume)
    as_server_user "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -o "$(server_options)" start >/dev/null \
        || { cat "$folder/server.log" >&2; exit 1; }
    ;;
halt-in-sleep)
    tries=0
    until [ "$(as_server_user "$bindir/psql" -h "$folder" -d postgres -tAc \
        "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'")" != 0 ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ]; then
            echo "pgserver: no session waited in pg_sleep within 30 seconds" >&2
            exit 1
        fi
        sleep 0.05
    done
    halt
    ;;
stop)
    if [ -n "$bindir" ] && [ -f "$folder/data/postmaster.pid" ]; then
        as_server_user "$bindir/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$folder"
    ;;
*)
    echo "usage: pgserver.sh start|stop|halt|resume|halt-in-sleep FOLDER" >&2
    exit 2
    ;;
esac
