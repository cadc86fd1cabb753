// SPDX-License-Identifier: MIT
// The assembly's identity; the version is the project's (bindings/CMakeLists.txt checks it).
using System;
using System.Reflection;

[assembly: AssemblyTitle("NYQLib.Net")]
[assembly: AssemblyDescription(".NET class library over NYQLib, the driver library for NYQ card readers")]
[assembly: AssemblyVersion("0.8.0")]
[assembly: AssemblyFileVersion("0.8.0")]
[assembly: CLSCompliant(false)]
