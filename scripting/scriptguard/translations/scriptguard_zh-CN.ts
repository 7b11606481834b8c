<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QMessageWidget</name>
    <message>
        <source>Open on blocked commands</source>
        <translation>阻止命令时打开</translation>
    </message>
    <message>
        <source>Auto-Scroll</source>
        <translation>自动滚动</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;Learn More&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;了解详细信息&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Copy All to Clipboard</source>
        <translation>全部复制到剪贴板</translation>
    </message>
    <message>
        <source>Clear Messages</source>
        <translation>清除消息</translation>
    </message>
</context>
<context>
    <name>QMessageDialog</name>
    <message>
        <source>Security Messages</source>
        <translation>安全消息</translation>
    </message>
</context>
<context>
    <name>QSafeScriptExecutionStatusBar</name>
    <message>
        <source>SafeScriptExecution</source>
        <translation>安全脚本执行</translation>
    </message>
    <message>
        <source>Opens the Security Preferences dialog.</source>
        <translation>打开“安全首选项”对话框。</translation>
    </message>
    <message>
        <source>Indicates whether any part of the Safe Scene Script Execution feature is enabled.</source>
        <translation>指示是否启用了安全场景脚本执行功能的任何部分。</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>已启用:</translation>
    </message>
    <message>
        <source>Disabled:</source>
        <translation>已禁用:</translation>
    </message>
    <message>
        <source>Indicates the number of security nofications for the current scene.  These include blocked commands and available updates.</source>
        <translation>指示当前场景的安全通知数量，包括被阻止的命令和可用的更新。</translation>
    </message>
</context>
</TS>
