# SPDX-License-Identifier: MIT
"""The release kit's file work, for scripts/release.sh and the release stage: archives whose bytes
depend on their contents only, Python wheels assembled around a built library, the .NET
assembly's time stamp and module id made fixed, the platform tag of a Linux library, and the
byte-for-byte comparison of two release folders.

    kit.py archive FORMAT TOP SOURCE OUTPUT     FORMAT zip or tar.gz; every file of the folder
                                                SOURCE under the folder TOP/ of the archive
                                                (TOP "" for none), sorted, with the time
                                                SOURCE_DATE_EPOCH, owner 0, mode 644 or 755
    kit.py wheel OUTDIR PLATFORM LIBRARY NAME METADATA PACKAGE LICENSE
                                                a py3-none-PLATFORM wheel: the Python package
                                                folder PACKAGE, LICENSE, the library file LIBRARY
                                                as dorvane/NAME, the dist-info folder METADATA
    kit.py linux-tag LIBRARY ARCH               the wheel platform tag that the library's needed
                                                libraries and symbol versions allow
    kit.py fix-assembly FILE                    a Mono-compiled assembly's PE time stamp set to 0
                                                and its module id derived from its contents
    kit.py compare FIRST SECOND                 every file of both folders byte for byte
"""
import base64
import gzip
import hashlib
import io
import os
import re
import stat
import struct
import subprocess
import sys
import tarfile
import time
import zipfile


def epoch():
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if not value or not value.isdigit():
        sys.exit("kit.py: SOURCE_DATE_EPOCH is not set (the commit's time, in seconds)")
    # A zip file's times begin in 1980.
    return max(int(value), 315532800)


def tree(source):
    """(relative path, full path) of every file and symbolic link below source, sorted by path."""
    found = []
    for root, dirs, files in os.walk(source):
        dirs.sort()
        for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            full = os.path.join(root, name)
            found.append((os.path.relpath(full, source).replace(os.sep, "/"), full))
    return sorted(found)


def mode_of(full):
    return 0o755 if os.stat(full).st_mode & stat.S_IXUSR else 0o644


def folders_of(paths):
    """Every folder that holds one of the paths, parents first."""
    folders = set()
    for path in paths:
        parts = path.split("/")[:-1]
        for i in range(1, len(parts) + 1):
            folders.add("/".join(parts[:i]))
    return sorted(folders)


def write_zip(members, output, when):
    """members: (name, bytes, mode) sorted; folders are implied by the names."""
    stamp = time.gmtime(when)[:6]
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, data, mode in members:
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = (stat.S_IFREG | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)


def archive(fmt, top, source, output):
    when = epoch()
    prefix = top + "/" if top else ""
    files = tree(source)
    if not files:
        sys.exit("kit.py: %s is empty" % source)
    if fmt == "zip":
        members = []
        for relative, full in files:
            if os.path.islink(full):
                sys.exit("kit.py: %s is a symbolic link, which a zip file does not hold" % full)
            with open(full, "rb") as file:
                members.append((prefix + relative, file.read(), mode_of(full)))
        write_zip(members, output, when)
    elif fmt == "tar.gz":
        buffer = io.BytesIO()
        with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as tar:
            names = [prefix + relative for relative, _ in files]
            folders = folders_of(names)
            entries = [(f, None) for f in folders] + [(prefix + r, full) for r, full in files]
            for name, full in sorted(entries, key=lambda entry: entry[0]):
                info = tarfile.TarInfo(name)
                info.mtime = when
                info.uid = info.gid = 0
                info.uname = info.gname = ""
                if full is None:
                    info.type, info.mode = tarfile.DIRTYPE, 0o755
                    tar.addfile(info)
                elif os.path.islink(full):
                    info.type, info.mode, info.linkname = tarfile.SYMTYPE, 0o777, os.readlink(full)
                    tar.addfile(info)
                else:
                    info.mode = mode_of(full)
                    info.size = os.path.getsize(full)
                    with open(full, "rb") as file:
                        tar.addfile(info, file)
        with open(output, "wb") as raw:
            with gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as packed:
                packed.write(buffer.getvalue())
    else:
        sys.exit("kit.py: unknown archive format %s" % fmt)


def record_hash(data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "sha256=" + digest


def wheel(outdir, platform, library, name, metadata, package, licence):
    with open(os.path.join(metadata, "METADATA"), encoding="utf-8") as file:
        text = file.read()
    version = re.search(r"^Version: (.+)$", text, re.M).group(1)
    dist_info = "dorvane-%s.dist-info" % version
    members = {}
    for relative, full in tree(package):
        if "__pycache__" in relative or relative.endswith(".pyc") or relative == "_bundled.py":
            continue
        with open(full, "rb") as file:
            members["dorvane/" + relative] = (file.read(), 0o644)
    with open(library, "rb") as file:
        members["dorvane/" + name] = (file.read(), 0o755)
    with open(licence, "rb") as file:
        members["dorvane/LICENSE"] = (file.read(), 0o644)
        members[dist_info + "/LICENSE"] = (members["dorvane/LICENSE"][0], 0o644)
    # The same module that setup.py writes into a wheel that pip builds.
    members["dorvane/_bundled.py"] = (
        ('"""Written by the package\'s build: the version of dorvane.h and the library shipped beside '
         'this file."""\nVERSION = %r\nLIBRARY = %r\n' % (version, name)).encode(), 0o644)
    members[dist_info + "/METADATA"] = (text.encode("utf-8"), 0o644)
    members[dist_info + "/top_level.txt"] = (b"dorvane\n", 0o644)
    members[dist_info + "/WHEEL"] = (("Wheel-Version: 1.0\nGenerator: dorvane scripts/release.sh\n"
                                      "Root-Is-Purelib: false\n" +
                                      "".join("Tag: py3-none-%s\n" % tag for tag in platform.split("."))).encode(),
                                     0o644)
    record = dist_info + "/RECORD"
    lines = ["%s,%s,%d" % (path, record_hash(data), len(data)) for path, (data, _) in sorted(members.items())]
    members[record] = (("\n".join(lines + [record + ",,"]) + "\n").encode(), 0o644)
    # dist-info last, as installers expect; RECORD at the very end.
    order = sorted(members, key=lambda path: (path.startswith(dist_info), path == record, path))
    output = os.path.join(outdir, "dorvane-%s-py3-none-%s.whl" % (version, platform))
    write_zip([(path, members[path][0], members[path][1]) for path in order], output, epoch())
    print(output)


# The libraries and the highest symbol versions that the manylinux 2014 policy (glibc 2.17) allows.
MANYLINUX_LIBRARIES = {"libc.so.6", "libm.so.6", "libgcc_s.so.1", "libstdc++.so.6", "libpthread.so.0",
                       "libdl.so.2", "librt.so.1", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"}
MANYLINUX_2014_LIMITS = {"GLIBC": (2, 17), "GLIBCXX": (3, 4, 19), "CXXABI": (1, 3, 7), "GCC": (4, 8, 0)}


def linux_tag(library, arch):
    """manylinux_2_N_ARCH when the library needs only the policy's libraries, with N the newest
    glibc version that it needs (at least 17); linux_ARCH otherwise. Prints the reasoning."""
    dynamic = subprocess.run(["readelf", "-d", "-W", library], check=True, capture_output=True, text=True).stdout
    versions = subprocess.run(["readelf", "-V", "-W", library], check=True, capture_output=True, text=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)
    wanted = {}
    for family, number in re.findall(r"Name: (GLIBC|GLIBCXX|CXXABI|GCC)_([0-9.]+)", versions):
        parts = tuple(int(p) for p in number.split("."))
        wanted[family] = max(wanted.get(family, parts), parts)
    glibc = wanted.get("GLIBC", (2, 17))
    outside = [name for name in needed if name not in MANYLINUX_LIBRARIES]
    over = [family for family, limit in MANYLINUX_2014_LIMITS.items() if family != "GLIBC" and
            family in wanted and wanted[family] > limit]
    detail = "needs %s; symbol versions %s" % (
        ", ".join(needed) or "no library",
        ", ".join("%s_%s" % (f, ".".join(map(str, v))) for f, v in sorted(wanted.items())) or "none")
    if outside or over:
        tag = "linux_" + arch
    elif glibc <= (2, 17):
        tag = "manylinux_2_17_%s.manylinux2014_%s" % (arch, arch)
    else:
        tag = "manylinux_%d_%d_%s" % (glibc[0], glibc[1], arch)
    print("%s %s (glibc %s or later)" % (tag, detail, ".".join(map(str, glibc))))


def fix_assembly(path):
    """Mono's compiler writes the time of the build into the PE header and a random module id
    (MVID) into the #GUID heap. Both become fixed: the time 0, and the module id the first 16 bytes
    of the SHA-256 of the file with those fields zeroed."""
    with open(path, "rb") as file:
        data = bytearray(file.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("kit.py: %s is not a PE file" % path)
    struct.pack_into("<I", data, pe + 8, 0)
    # The metadata root: "BSJB", then the stream headers; find the #GUID stream.
    root = data.find(b"BSJB")
    if root < 0:
        sys.exit("kit.py: %s has no .NET metadata" % path)
    length = struct.unpack_from("<I", data, root + 12)[0]
    streams_at = root + 16 + length + 2
    count = struct.unpack_from("<H", data, streams_at)[0]
    position = streams_at + 2
    guid = None
    for _ in range(count):
        offset, size = struct.unpack_from("<II", data, position)
        end = data.index(b"\0", position + 8)
        name = data[position + 8:end].decode()
        position = (end + 4) & ~3
        if name == "#GUID":
            guid = (root + offset, size)
    if guid is None or guid[1] != 16:
        sys.exit("kit.py: %s: expected one GUID (the module id) in the #GUID heap" % path)
    start = guid[0]
    data[start:start + 16] = bytes(16)
    data[start:start + 16] = hashlib.sha256(bytes(data)).digest()[:16]
    with open(path, "wb") as file:
        file.write(data)


def members_of(path):
    """{name: bytes} of an archive's files, for naming the member that differs."""
    if path.endswith((".zip", ".whl", ".nupkg")):
        with zipfile.ZipFile(path) as archive:
            return {info.filename: archive.read(info) for info in archive.infolist()}
    if path.endswith(".tar.gz"):
        result = {}
        with tarfile.open(path) as archive:
            for info in archive.getmembers():
                result[info.name] = archive.extractfile(info).read() if info.isfile() else repr(
                    (info.type, info.linkname, info.mode, info.mtime)).encode()
        return result
    return None


def first_difference(a, b):
    for i in range(min(len(a), len(b))):
        if a[i] != b[i]:
            return i
    return min(len(a), len(b))


def compare(first, second):
    names = sorted(set(r for r, _ in tree(first)) | set(r for r, _ in tree(second)))
    bad = 0
    for name in names:
        a, b = os.path.join(first, name), os.path.join(second, name)
        if not os.path.exists(a) or not os.path.exists(b):
            print("DIFFERENT: %s is only in %s" % (name, second if not os.path.exists(a) else first))
            bad += 1
            continue
        with open(a, "rb") as file:
            data_a = file.read()
        with open(b, "rb") as file:
            data_b = file.read()
        if data_a == data_b:
            print("same: %s (%d bytes)" % (name, len(data_a)))
            continue
        bad += 1
        offset = first_difference(data_a, data_b)
        print("DIFFERENT: %s: first differing byte at offset %d (0x%x); sizes %d and %d" % (
            name, offset, offset, len(data_a), len(data_b)))
        try:
            inner_a, inner_b = members_of(a), members_of(b)
        except Exception as error:  # a damaged archive: the offset above is all there is
            print("  the members cannot be read: %s" % error)
            continue
        if inner_a is not None and inner_b is not None:
            for member in sorted(set(inner_a) | set(inner_b)):
                if member not in inner_a or member not in inner_b:
                    print("  member %s is in one archive only" % member)
                elif inner_a[member] != inner_b[member]:
                    at = first_difference(inner_a[member], inner_b[member])
                    print("  member %s: first differing byte at offset %d (0x%x)" % (member, at, at))
    print("compared %d files: %d different" % (len(names), bad))
    return 1 if bad or not names else 0


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    command, args = argv[1], argv[2:]
    if command == "archive" and len(args) == 4:
        archive(*args)
    elif command == "wheel" and len(args) == 7:
        wheel(*args)
    elif command == "linux-tag" and len(args) == 2:
        linux_tag(*args)
    elif command == "fix-assembly" and len(args) == 1:
        fix_assembly(*args)
    elif command == "compare" and len(args) == 2:
        return compare(*args)
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
