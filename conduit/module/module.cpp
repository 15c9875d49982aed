// The plug-in module's start and stop. The entry points themselves (OpenConduit and the others)
// come from the conduit's library, linked whole into this module; loading it does nothing else.
