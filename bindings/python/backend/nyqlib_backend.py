# SPDX-License-Identifier: MIT
"""The build backend of the nyqlib package: it puts the files of src/nyqlib into a wheel.

It needs nothing beyond the standard library, so pip can build the package offline and without
fetching setuptools. It reads the name and version from pyproject.toml's [project] table. An
editable install (pip install -e) gets a wheel whose only file besides its metadata is a .pth file
naming src/, so that the package is imported from the tree itself.
"""

import base64
import hashlib
import io
import os
import re
import tarfile
import zipfile
from typing import Any, Dict, List, Optional, Tuple

Config = Optional[Dict[str, Any]]

_HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_PACKAGE_DIR = os.path.join(_HERE, "src", "nyqlib")


def _project_field(name: str) -> str:
    with open(os.path.join(_HERE, "pyproject.toml"), encoding="utf-8") as project:
        text = project.read()
    table = text.split("[project]", 1)[1]
    match = re.search(r'^%s\s*=\s*"([^"]*)"' % name, table, re.MULTILINE)
    if not match:
        raise RuntimeError("pyproject.toml's [project] table has no %s" % name)
    return match.group(1)


def _metadata() -> str:
    with open(os.path.join(_HERE, "README.md"), encoding="utf-8") as readme:
        description = readme.read()
    return (
        "Metadata-Version: 2.1\n"
        "Name: %s\nVersion: %s\nSummary: %s\nRequires-Python: %s\n"
        "Description-Content-Type: text/markdown\n\n%s"
        % (
            _project_field("name"),
            _project_field("version"),
            _project_field("description"),
            _project_field("requires-python"),
            description,
        )
    )


def _dist_info() -> str:
    return "%s-%s.dist-info" % (_project_field("name"), _project_field("version"))


def _wheel_name() -> str:
    return "%s-%s-py3-none-any.whl" % (_project_field("name"), _project_field("version"))


def _record_line(path: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (path, digest, len(data))


def get_requires_for_build_wheel(config_settings: Config = None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings: Config = None) -> List[str]:
    return []


def prepare_metadata_for_build_wheel(metadata_directory: str, config_settings: Config = None) -> str:
    info = os.path.join(metadata_directory, _dist_info())
    os.makedirs(info, exist_ok=True)
    with open(os.path.join(info, "METADATA"), "w", encoding="utf-8") as metadata:
        metadata.write(_metadata())
    return _dist_info()


def _write_wheel(wheel_directory: str, files: List[Tuple[str, bytes]]) -> str:
    info = _dist_info()
    files = files + [
        (info + "/METADATA", _metadata().encode()),
        (info + "/WHEEL", b"Wheel-Version: 1.0\nGenerator: nyqlib_backend\nRoot-Is-Purelib: true\nTag: py3-none-any\n"),
    ]
    record = [_record_line(path, data) for path, data in files] + [info + "/RECORD,,"]
    files.append((info + "/RECORD", ("\n".join(record) + "\n").encode()))
    with zipfile.ZipFile(os.path.join(wheel_directory, _wheel_name()), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files:
            wheel.writestr(path, data)
    return _wheel_name()


def build_wheel(wheel_directory: str, config_settings: Config = None, metadata_directory: Optional[str] = None) -> str:
    files = []
    for name in sorted(os.listdir(_PACKAGE_DIR)):
        if name.endswith(".py") or name == "py.typed":
            with open(os.path.join(_PACKAGE_DIR, name), "rb") as source:
                files.append(("nyqlib/" + name, source.read()))
    return _write_wheel(wheel_directory, files)


def get_requires_for_build_editable(config_settings: Config = None) -> List[str]:
    return []


def prepare_metadata_for_build_editable(metadata_directory: str, config_settings: Config = None) -> str:
    return prepare_metadata_for_build_wheel(metadata_directory, config_settings)


def build_editable(
    wheel_directory: str, config_settings: Config = None, metadata_directory: Optional[str] = None
) -> str:
    # src/ holds nothing but the package, so putting it on sys.path exposes only nyqlib.
    source_root = os.path.dirname(_PACKAGE_DIR)
    return _write_wheel(wheel_directory, [("nyqlib.pth", (source_root + "\n").encode())])


def build_sdist(sdist_directory: str, config_settings: Config = None) -> str:
    base = "%s-%s" % (_project_field("name"), _project_field("version"))
    name = base + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as sdist:
        for entry in ("pyproject.toml", "README.md", "backend", "src"):
            sdist.add(os.path.join(_HERE, entry), arcname=base + "/" + entry)
        pkg_info = _metadata().encode()
        member = tarfile.TarInfo(base + "/PKG-INFO")
        member.size = len(pkg_info)
        sdist.addfile(member, io.BytesIO(pkg_info))
    return name
