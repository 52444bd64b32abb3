#!/usr/bin/env bash
# A private PostgreSQL server for the test suite, on a free loopback port.
#
#   pgserver.sh start STATE_DIR   makes a cluster in a temporary folder, starts it and writes
#                                 STATE_DIR/uri (the base URI, without a database) and
#                                 STATE_DIR/datadir
#   pgserver.sh stop STATE_DIR    stops the server and removes its folder
#   pgserver.sh restart STATE_DIR stops and starts the same cluster on the same port
#   pgserver.sh halt STATE_DIR    stops the server, keeping its cluster (the server goes away)
#   pgserver.sh resume STATE_DIR  starts the halted cluster again on the same port
#
# With PGSERVER_TLS=1 in the environment, start makes a server that takes encrypted
# connections only, on a self-signed certificate for localhost and 127.0.0.1 that it copies to
# STATE_DIR/root.crt, so that a client can verify the server with sslmode=verify-full.
#
# The server refuses to run as root: as root it runs as the distribution's `postgres` user.
# Connections from 127.0.0.1 are trusted, except for the role quillomar_pw, which must give
# its password ("верный"), so that the suite can test a wrong one. The roles quillomar_reader
# and quillomar_writer are there for tests of rights, which each test grants in its own database.
set -euo pipefail

command=${1:?usage: pgserver.sh start|stop|restart|halt|resume STATE_DIR}
state=${2:?usage: pgserver.sh start|stop|restart|halt|resume STATE_DIR}

find_bin() {
    local name=$1 dir
    for dir in /usr/lib/postgresql/*/bin; do
        if [ -x "$dir/$name" ]; then
            echo "$dir/$name"
            return
        fi
    done
    command -v "$name" || { echo "pgserver.sh: $name not found (scripts/install-deps installs postgresql)" >&2; exit 1; }
}

as_server_user() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

pg_ctl_bin=$(find_bin pg_ctl)

start_on_port() {
    local data=$1 port=$2
    as_server_user "$pg_ctl_bin" -D "$data" -l "$data/server.log" -w -t 30 \
        -o "-p $port -k $data -c listen_addresses=127.0.0.1" start >/dev/null
}

case "$command" in
start)
    mkdir -p "$state"
    if [ -f "$state/datadir" ] && [ -d "$(cat "$state/datadir")" ]; then
        "$0" stop "$state"
    fi
    initdb_bin=$(find_bin initdb)
    base=$(mktemp -d "${TMPDIR:-/tmp}/quillomar-pg.XXXXXX")
    chmod 755 "$base"
    data=$base/data
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$base"
    fi
    as_server_user "$initdb_bin" -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 -A trust >"$base/initdb.log" 2>&1 \
        || { cat "$base/initdb.log" >&2; exit 1; }
    # A test server: nothing needs to survive a crash, and the suite makes many databases.
    cat >>"$data/postgresql.conf" <<EOF
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 150
shared_buffers = 32MB
EOF
    if [ "${PGSERVER_TLS:-}" = 1 ]; then
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
            -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
            -keyout "$data/server.key" -out "$data/server.crt" >"$base/openssl.log" 2>&1 \
            || { cat "$base/openssl.log" >&2; exit 1; }
        chmod 600 "$data/server.key"
        if [ "$(id -u)" -eq 0 ]; then
            chown postgres: "$data/server.key" "$data/server.crt"
        fi
        cp "$data/server.crt" "$state/root.crt"
        echo "ssl = on" >>"$data/postgresql.conf"
        cat >"$data/pg_hba.conf" <<EOF
local all all trust
hostssl all all 127.0.0.1/32 trust
hostnossl all all 127.0.0.1/32 reject
EOF
    else
        cat >"$data/pg_hba.conf" <<EOF
local all all trust
host all quillomar_pw 127.0.0.1/32 scram-sha-256
host all all 127.0.0.1/32 trust
EOF
    fi
    started=
    for attempt in $(seq 1 20); do
        port=$((20000 + RANDOM % 40000))
        if start_on_port "$data" "$port" 2>/dev/null; then
            started=1
            break
        fi
    done
    if [ -z "$started" ]; then
        echo "pgserver.sh: the server did not start:" >&2
        cat "$data/server.log" >&2
        exit 1
    fi
    psql_bin=$(find_bin psql)
    "$psql_bin" -q -v ON_ERROR_STOP=1 "postgresql://postgres@127.0.0.1:$port/postgres" <<SQL
CREATE ROLE quillomar_pw LOGIN PASSWORD 'верный';
CREATE ROLE quillomar_reader LOGIN;
CREATE ROLE quillomar_writer LOGIN;
SQL
    echo "$data" >"$state/datadir"
    echo "$port" >"$state/port"
    echo "postgresql://postgres@127.0.0.1:$port" >"$state/uri"
    echo "PostgreSQL test server on 127.0.0.1:$port ($data)"
    ;;
stop)
    if [ -f "$state/datadir" ]; then
        data=$(cat "$state/datadir")
        if [ -d "$data" ]; then
            as_server_user "$pg_ctl_bin" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
            rm -rf "$(dirname "$data")"
        fi
        rm -f "$state/datadir" "$state/port" "$state/uri" "$state/root.crt"
    fi
    ;;
restart)
    "$0" halt "$state"
    "$0" resume "$state"
    ;;
halt)
    as_server_user "$pg_ctl_bin" -D "$(cat "$state/datadir")" -m fast -w stop >/dev/null
    ;;
resume)
    start_on_port "$(cat "$state/datadir")" "$(cat "$state/port")"
    ;;
*)
    echo "usage: pgserver.sh start|stop|restart|halt|resume STATE_DIR" >&2
    exit 2
    ;;
esac
