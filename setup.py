"""The package's build: CMake builds the compiled module _kestrova from the
project's own libraries; setuptools puts it beside the pure-Python files."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.search(r"project\(Kestrova VERSION ([0-9.]+)", cmake.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = os.path.join(ROOT, "build-python", "cmake")
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DKESTROVA_WINDOW=OFF",
                        "-DKESTROVA_TESTS=OFF", "-DKESTROVA_BENCH=OFF", "-DKESTROVA_PYTHON=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "_kestrova", "--parallel",
                        os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))], check=True)
        target = self.get_ext_fullpath(extension.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(build, "python", "kestrova", os.path.basename(target)), target)


setup(
    version=version(),
    packages=["kestrova"],
    package_dir={"": "python"},
    ext_modules=[Extension("kestrova._kestrova", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Out of ./build, which the program's own scripts use.
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
)
