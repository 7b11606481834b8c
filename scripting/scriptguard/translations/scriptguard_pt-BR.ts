<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>QMessageWidget</name>
    <message>
        <source>Open on blocked commands</source>
        <translation>Abrir em comandos bloqueados</translation>
    </message>
    <message>
        <source>Auto-Scroll</source>
        <translation>Rolagem automática</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;Learn More&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;Saiba mais&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Copy All to Clipboard</source>
        <translation>Copiar tudo para a área de transferência</translation>
    </message>
    <message>
        <source>Clear Messages</source>
        <translation>Limpar mensagens</translation>
    </message>
</context>
<context>
    <name>QMessageDialog</name>
    <message>
        <source>Security Messages</source>
        <translation>Mensagens de segurança</translation>
    </message>
</context>
<context>
    <name>QSafeScriptExecutionStatusBar</name>
    <message>
        <source>SafeScriptExecution</source>
        <translation>ExecuçãoSeguraDeScripts</translation>
    </message>
    <message>
        <source>Opens the Security Preferences dialog.</source>
        <translation>Abre a caixa de diálogo Preferências de segurança.</translation>
    </message>
    <message>
        <source>Indicates whether any part of the Safe Scene Script Execution feature is enabled.</source>
        <translation>Indica se alguma parte da execução segura de scripts de cena está ativada.</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>Ativado:</translation>
    </message>
    <message>
        <source>Disabled:</source>
        <translation>Desativado:</translation>
    </message>
    <message>
        <source>Indicates the number of security nofications for the current scene.  These include blocked commands and available updates.</source>
        <translation>Indica o número de notificações de segurança da cena atual, incluindo comandos bloqueados e atualizações disponíveis.</translation>
    </message>
</context>
</TS>
