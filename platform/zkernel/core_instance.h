#pragma once
// The kernel's own access to the core, started or not: its scene, time and log serve the kernel's
// objects in any process.

class Interface;
Interface& TheCore();
