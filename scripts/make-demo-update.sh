#!/usr/bin/env bash
# Makes the demo update that the bundled vendor server offers: a copy of the built program,
# signed with the demo key that configuring BUILD_DIR made (only when QUELVAR_UPDATE_PUBLIC_KEY
# is empty; with a vendor key, sign releases with quelvar-sign and the vendor's own key).
#
#   scripts/make-demo-update.sh BUILD_DIR OUT_DIR
#
# Writes OUT_DIR/qvr.exe and OUT_DIR/qvr.exe.sig (64 raw bytes: Ed25519 over the SHA-512 digest
# of the file) and prints the path of the first; serve them with
#   quelvar-server --update-file OUT_DIR/qvr.exe --update-sig OUT_DIR/qvr.exe.sig
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
build=$1
out=$2
key="$build/update-demo-key/update-private.pem"
public="$build/update-demo-key/update-public.hex"
program="$build/src/app/quelvar"
tool="$build/src/update/quelvar-sign"

if [ ! -f "$key" ] || [ ! -f "$public" ]; then
  echo "$0: $build has no demo update key (built with a vendor key?)" >&2
  exit 1
fi
if [ ! -x "$program" ]; then
  echo "$0: $program is not built" >&2
  exit 1
fi
cmake --build "$build" --target quelvar-sign >/dev/null

mkdir -p "$out"
# Replace the pair as a whole, so that a server never offers a file with another's signature.
rm -f "$out/qvr.exe.sig"
cp "$program" "$out/qvr.exe.tmp"
mv -f "$out/qvr.exe.tmp" "$out/qvr.exe"
"$tool" sign "$key" "$out/qvr.exe" "$out/qvr.exe.sig"
"$tool" verify "$(cat "$public")" "$out/qvr.exe" "$out/qvr.exe.sig"
echo "$out/qvr.exe"
