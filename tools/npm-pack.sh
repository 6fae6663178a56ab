# Sourced by the data scripts: checked_pack package@version fetches the
# package's tarball into the current directory, checks it against the
# registry's integrity value before anything in it is read, and prints its
# file name.
checked_pack() {
  local expected actual file
  expected=$(npm view "$1" dist.integrity)
  file=$(npm pack --silent "$1")
  actual="sha512-$(openssl dgst -sha512 -binary "$file" | base64 -w0)"
  if [ "$expected" != "$actual" ]; then
    echo "$1: the tarball does not match the registry's integrity value" >&2
    exit 1
  fi
  echo "$file"
}
